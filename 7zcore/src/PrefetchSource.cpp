/*
 * Passes bytes from an inner source to a reader through a fixed set of blocks. A producer thread
 * takes a block from free_, fills it from inner_ and appends it to full_. Read copies from the
 * front block of full_ and gives each emptied block back to free_. One mutex guards the queues and
 * flags, and one condition variable wakes whichever side is waiting.
 */
#include "PrefetchSource.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <system_error>

namespace vx7z {

CPrefetchSource::CPrefetchSource(IByteSource& inner, CStopSignal* stop) : inner_(inner), stopSignal_(stop) {}

Status CPrefetchSource::Start() {
  try {
    for (size_t i = 0; i < kBlocks; ++i) {
      blocks_.emplace_back(new Block);
      free_.push_back(blocks_.back().get());
    }
    thread_ = std::thread(&CPrefetchSource::Producer, this);
  } catch (const std::bad_alloc&) {
    return Status::MemoryLimit("cannot allocate the prefetch blocks");
  } catch (const std::system_error&) {
    return Status::Internal("cannot start a decoding thread");
  }
  return Status::Ok();
}

CPrefetchSource::~CPrefetchSource() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void CPrefetchSource::Producer() {
  // Every way out ends the stream, so that the reader never waits in vain.
  Status failure;
  try {
    Produce();
    // A normal return leaves error_ and ended_ as Produce set them.
    return;
  } catch (const std::bad_alloc&) {
    failure = Status::MemoryLimit("out of memory while decoding");
  } catch (...) {
    failure = Status::Internal("unexpected failure while decoding");
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    error_ = failure;
    ended_ = true;
  }
  changed_.notify_all();
}

void CPrefetchSource::Produce() {
  for (;;) {
    Block* b = nullptr;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // With all kBlocks blocks full, the producer waits here and gets no further ahead of the
      // reader.
      changed_.wait(lock, [&] { return !free_.empty() || stop_; });
      if (stop_) return;
      b = free_.front();
      free_.pop_front();
    }
    b->size = 0;
    Status st;
    if (stopSignal_ && stopSignal_->Requested()) st = Status::Cancelled();
    bool end = !st.ok();
    while (!end && b->size < kBlockSize) {
      // The first piece skips this check because the one above was just made; after that, the
      // producer asks at least every kStopCheckBytes.
      if (b->size && stopSignal_ && stopSignal_->Requested()) {
        st = Status::Cancelled();
        end = true;
        break;
      }
      size_t got = 0;
      st = inner_.Read(b->data.get() + b->size, std::min(kBlockSize - b->size, kStopCheckBytes), got);
      // A read of zero bytes with an ok status is the inner source's end, so error_ gets that ok
      // status and the reader sees a clean end.
      if (!st.ok() || got == 0) {
        end = true;
        break;
      }
      b->size += got;
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (b->size) full_.push_back(b);
      else free_.push_back(b);
      if (end) {
        error_ = st;
        ended_ = true;
      }
    }
    changed_.notify_all();
    if (end) return;
  }
}

Status CPrefetchSource::Read(uint8_t* buffer, size_t capacity, size_t& got) {
  got = 0;
  while (got < capacity) {
    if (reading_ && readPos_ < reading_->size) {
      size_t n = std::min(capacity - got, reading_->size - readPos_);
      std::memcpy(buffer + got, reading_->data.get() + readPos_, n);
      readPos_ += n;
      got += n;
      continue;
    }
    // Example: with capacity 100 and 30 bytes left in reading_, the reader gets those 30 now
    // instead of waiting for the next block.
    if (got) return Status::Ok();  // hand over what we have before waiting
    std::unique_lock<std::mutex> lock(mutex_);
    if (reading_) {
      free_.push_back(reading_);
      reading_ = nullptr;
      changed_.notify_all();
    }
    changed_.wait(lock, [&] { return !full_.empty() || ended_; });
    // The wait looks at full_ first, so every queued block is read before error_ is returned; at a
    // clean end that is Ok with got 0.
    if (full_.empty()) return error_;
    reading_ = full_.front();
    full_.pop_front();
    readPos_ = 0;
  }
  return Status::Ok();
}

}  // namespace vx7z
