/*
 * Scans an LZMA2 stream's chunk headers into segments that each begin at a dictionary reset.
 * Worker threads then decode those segments into fixed-size blocks, and the reader takes the
 * blocks in segment order. Workers take segment indices from nextSegment_ while the reader
 * advances reading_. Both wait on one condition variable under one mutex, which also guards the
 * free block list and each segment's output queue. Start must run before Read; the destructor sets
 * stop_ and joins the workers.
 */
#include "Lzma2Parallel.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <system_error>

#include "Lzma2Decoder.h"

namespace vx7z {

bool ScanLzma2Segments(IInFile& file, uint64_t offset, uint64_t size, uint64_t unpackSize,
                       std::vector<CLzma2Segment>& segments) {
  segments.clear();
  const uint64_t end = offset + size;
  const uint64_t maxChunks = size / 16 + 16;  // a stream of tiny chunks is not worth scanning
  uint64_t pos = offset, unpacked = 0, segUnpack = 0, chunks = 0;
  for (;;) {
    // The chunk cap bounds the scan's reads: a 1600-byte stream allows at most 116 headers.
    if (pos >= end || ++chunks > maxChunks) return false;
    uint8_t h[6] = {};
    size_t n = static_cast<size_t>(std::min<uint64_t>(6, end - pos));
    if (!file.ReadAt(pos, h, n).ok()) return false;
    unsigned c = h[0];
    // Control byte 0 ends the stream; pos stays on it, so the last segment's packSize excludes it.
    if (c == 0) break;
    uint64_t u, next;
    bool reset;
    // Stored chunk: a two-byte size minus one follows, and control 1 also resets the dictionary.
    if (c == 1 || c == 2) {
      if (n < 3) return false;
      u = ((uint32_t(h[1]) << 8) | h[2]) + 1;
      next = pos + 3 + u;
      reset = c == 1;
    } else if (c >= 0x80) {
      size_t header = c >= 0xC0 ? 6 : 5;
      if (n < header) return false;
      u = (((c & 0x1Fu) << 16) | (uint32_t(h[1]) << 8) | h[2]) + 1;
      next = pos + header + (((uint32_t(h[3]) << 8) | h[4]) + 1);
      reset = c >= 0xE0;
    } else {
      return false;
    }
    // The first chunk must reset the dictionary, since otherwise its segment would depend on data
    // before the range. Each later reset closes the open segment at this chunk's offset.
    if (reset || segments.empty()) {
      if (!reset) return false;
      if (!segments.empty()) {
        segments.back().packSize = pos - segments.back().packOffset;
        segments.back().unpackSize = segUnpack;
      }
      segments.push_back(CLzma2Segment{pos, 0, 0});
      segUnpack = 0;
    }
    segUnpack += u;
    unpacked += u;
    pos = next;
  }
  // A single segment gains nothing from threads, and the summed chunk sizes must match the
  // declared unpacked size.
  if (segments.size() < 2 || unpacked != unpackSize) return false;
  segments.back().packSize = pos - segments.back().packOffset;
  segments.back().unpackSize = segUnpack;
  return true;
}

CLzma2ParallelSource::CLzma2ParallelSource(IInFile& file, std::vector<CLzma2Segment> segments, uint64_t dictSize,
                                           unsigned threads, size_t maxPiece, CStopSignal* stop)
    : file_(file), segments_(std::move(segments)), dictSize_(dictSize), maxPiece_(maxPiece), threads_(threads),
      stopSignal_(stop) {}

Status CLzma2ParallelSource::Start() {
  try {
    // Enough blocks that the worker of the segment being read never waits for one.
    const size_t blocks = threads_ * (kQueueBlocks + 1) + 1;
    pool_.reserve(blocks);
    free_.reserve(blocks);
    for (size_t i = 0; i < blocks; ++i) {
      pool_.emplace_back(new Block);
      free_.push_back(pool_.back().get());
    }
    outputs_.resize(segments_.size());
    workers_.reserve(threads_);
    // Threads already started stay in workers_ when a later one fails, and the destructor joins
    // them.
    for (unsigned i = 0; i < threads_; ++i) workers_.emplace_back(&CLzma2ParallelSource::Worker, this);
  } catch (const std::bad_alloc&) {
    return Status::MemoryLimit("cannot allocate the LZMA2 decoding queues");
  } catch (const std::system_error&) {
    return Status::Internal("cannot start an LZMA2 decoding thread");
  }
  return Status::Ok();
}

CLzma2ParallelSource::~CLzma2ParallelSource() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // stop_ is set under the mutex, so no waiter misses it between its check and its wait.
    stop_ = true;
  }
  changed_.notify_all();
  for (auto& t : workers_) t.join();
}

void CLzma2ParallelSource::EndSegment(size_t k, const Status& st) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    outputs_[k].done = true;
    outputs_[k].status = st;
  }
  changed_.notify_all();
}

bool CLzma2ParallelSource::DecodeSegment(size_t k, Status& st) {
  const CLzma2Segment& seg = segments_[k];
  CPackSource pack(file_, seg.packOffset, seg.packSize, maxPiece_);
  CLzma2Source dec(pack, dictSize_, seg.unpackSize, true);
  st = dec.Init();
  uint64_t left = seg.unpackSize;
  while (st.ok() && left > 0) {
    if (stopSignal_ && stopSignal_->Requested()) {
      st = Status::Cancelled();
      break;
    }
    Block* b = nullptr;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // A worker waits while its queue is full or no block is free; stop_ releases it.
      changed_.wait(lock, [&] { return stop_ || (outputs_[k].blocks.size() < kQueueBlocks && !free_.empty()); });
      // Returning false skips EndSegment, because the source is being destroyed.
      if (stop_) return false;
      b = free_.back();
      free_.pop_back();
    }
    b->size = 0;
    while (st.ok() && b->size < kBlockSize && left > 0) {
      if (b->size && stopSignal_ && stopSignal_->Requested()) {
        st = Status::Cancelled();
        break;
      }
      size_t got = 0;
      st = dec.Read(b->data.get() + b->size, std::min(kBlockSize - b->size, kStopCheckBytes), got);
      // A zero-byte read before the segment's size is reached means the chunk headers overstated
      // it.
      if (st.ok() && got == 0) st = Status::Corrupt("LZMA2 segment shorter than its chunks say");
      b->size += got;
      left -= got;
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // An empty block, left when the first read failed or stopped, goes back to the free list and
      // never reaches the reader.
      if (b->size) outputs_[k].blocks.push_back(b);
      else free_.push_back(b);
    }
    changed_.notify_all();
  }
  return true;
}

void CLzma2ParallelSource::Worker() {
  for (;;) {
    size_t k;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // At most one segment per thread ahead of the reader: memory stays bounded.
      changed_.wait(lock, [&] { return stop_ || nextSegment_ >= segments_.size() || nextSegment_ < reading_ + threads_; });
      if (stop_ || nextSegment_ >= segments_.size()) return;
      k = nextSegment_++;
    }
    // Every way out of a segment ends it, so that the reader never waits for it in vain.
    Status st;
    try {
      if (!DecodeSegment(k, st)) return;
    } catch (const std::bad_alloc&) {
      st = Status::MemoryLimit("out of memory while decoding an LZMA2 segment");
    } catch (...) {
      st = Status::Internal("unexpected failure while decoding an LZMA2 segment");
    }
    EndSegment(k, st);
    // After a failure the worker takes no more segments; the reader stops at that segment's
    // status.
    if (!st.ok()) return;
  }
}

Status CLzma2ParallelSource::Read(uint8_t* buffer, size_t capacity, size_t& got) {
  got = 0;
  while (got < capacity) {
    if (current_ && readPos_ < current_->size) {
      size_t n = std::min(capacity - got, current_->size - readPos_);
      std::memcpy(buffer + got, current_->data.get() + readPos_, n);
      readPos_ += n;
      got += n;
      continue;
    }
    // Bytes already copied are returned instead of waiting for the next block.
    if (got) return Status::Ok();
    std::unique_lock<std::mutex> lock(mutex_);
    // The drained block returns to the pool, waking a worker that may be waiting for one.
    if (current_) {
      free_.push_back(current_);
      current_ = nullptr;
      changed_.notify_all();
    }
    for (;;) {
      // When every segment has been read, Ok with got still 0 marks the end of the stream.
      if (reading_ >= outputs_.size()) return Status::Ok();
      Output& out = outputs_[reading_];
      if (!out.blocks.empty()) break;
      if (out.done) {
        // A failed segment's status surfaces only after the reader has taken every block queued
        // before it.
        if (!out.status.ok()) return out.status;
        ++reading_;
        changed_.notify_all();
        continue;
      }
      changed_.wait(lock);
    }
    current_ = outputs_[reading_].blocks.front();
    outputs_[reading_].blocks.pop_front();
    readPos_ = 0;
    changed_.notify_all();
  }
  return Status::Ok();
}

}  // namespace vx7z
