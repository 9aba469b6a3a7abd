/*
 * Carries decoded file data to its outputs in fixed blocks. Reserve gives room, Commit records
 * which file the bytes belong to, and Submit hands over a block to be processed. Processing
 * updates each file's CRC, writes the data, adds progress and finishes the file on its last piece.
 * When threaded, blocks pass through full_ and free_ to a writer thread; otherwise one block is
 * processed inside Submit. The first failure stops further writing, and Drain flushes the last
 * block and returns that failure.
 */
#include "WritePipeline.h"

#include <algorithm>
#include <new>
#include <system_error>

#include "Crc32.h"

namespace vx7z {

CWritePipeline::CWritePipeline(CProgress& progress, bool threaded, CStopSignal& stop)
    : progress_(progress), threaded_(threaded), stopSignal_(stop) {}

Status CWritePipeline::Start() {
  try {
    size_t count = threaded_ ? kBlocks : 1;
    for (size_t i = 0; i < count; ++i) {
      blocks_.emplace_back(new Block);
      free_.push_back(blocks_.back().get());
    }
    if (threaded_) writer_ = std::thread(&CWritePipeline::WriterLoop, this);
  } catch (const std::bad_alloc&) {
    return Status::MemoryLimit("cannot allocate the write blocks");
  } catch (const std::system_error&) {
    return Status::Internal("cannot start the writer thread");
  }
  return Status::Ok();
}

CWritePipeline::~CWritePipeline() {
  // WriterLoop returns on stop_ only once full_ is empty, so blocks already submitted are still
  // written before the join.
  if (writer_.joinable()) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    writer_.join();
  }
}

bool CWritePipeline::Failed() {
  std::lock_guard<std::mutex> lock(mutex_);
  return failed_;
}

uint8_t* CWritePipeline::Reserve(size_t want, size_t& room) {
  if (current_ && current_->used == kBlockSize) Submit();
  if (!current_) {
    std::unique_lock<std::mutex> lock(mutex_);
    // This wakes on a block the writer frees or on a failure. After a failure it returns nullptr,
    // and Commit must not follow.
    changed_.wait(lock, [&] { return !free_.empty() || failed_; });
    if (failed_) return nullptr;
    current_ = free_.front();
    free_.pop_front();
    current_->used = 0;
    current_->pieces.clear();
  }
  room = kBlockSize - current_->used;
  // Example: with 1,048,000 of 1,048,576 bytes used and want 4096, room is 576; want 0 leaves all
  // the remaining room.
  if (want && room > want) room = want;
  return current_->data.get() + current_->used;
}

// This needs a block from Reserve; n is what was written at its pointer and is no more than room.
void CWritePipeline::Commit(const std::shared_ptr<CFileJob>& job, size_t n, bool last) {
  current_->pieces.push_back(Piece{job, current_->used, n, last});
  current_->used += n;
}

void CWritePipeline::Submit() {
  Block* b = current_;
  current_ = nullptr;
  if (!threaded_) {
    ProcessSafely(*b);
    free_.push_back(b);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    full_.push_back(b);
  }
  changed_.notify_all();
}

Status CWritePipeline::Drain() {
  if (current_) Submit();
  if (threaded_) {
    std::unique_lock<std::mutex> lock(mutex_);
    // busy_ keeps this wait going while the writer still handles a block it has already taken off
    // full_.
    changed_.wait(lock, [&] { return full_.empty() && !busy_; });
  }
  std::lock_guard<std::mutex> lock(mutex_);
  return error_;
}

void CWritePipeline::Fail(const Status& st) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Only the first failure is kept; the notify wakes a Reserve that is waiting for a block.
    if (failed_) return;
    failed_ = true;
    error_ = st;
  }
  changed_.notify_all();
}

void CWritePipeline::Process(Block& b) {
  // Asked once per block: a megabyte of writing at most between two questions.
  if (!b.pieces.empty() && stopSignal_.Requested()) Fail(Status::Cancelled());
  for (Piece& p : b.pieces) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Checked for each piece, so after a failure here or in an earlier block the remaining
      // pieces are skipped.
      if (failed_) break;
    }
    CFileJob& job = *p.job;
    const uint8_t* data = b.data.get() + p.offset;
    Status st;
    // Slices keep progress steps small on large files.
    for (size_t off = 0; off < p.size && st.ok(); off += kProgressSlice) {
      size_t n = std::min(kProgressSlice, p.size - off);
      // The CRC covers the data even when the job has no output.
      job.crc = Crc32Update(job.crc, data + off, n);
      if (job.out) st = job.out->Write(data + off, n).WithPath(job.path);
      if (st.ok()) progress_.Add(n);
    }
    if (st.ok() && p.last && !job.aborted) {
      if (job.crcDefined && job.crc != job.expectedCrc)
        st = Status::Corrupt("CRC mismatch in \"" + job.name + "\"").WithPath(job.path);
      else if (job.out)
        st = job.out->Finish(job.meta);  // times and attributes only once the data is known good
      job.out.reset();
    }
    if (!st.ok() || (p.last && job.aborted)) job.out.reset();  // removed: never left looking complete
    if (!st.ok()) {
      Fail(st);
      break;
    }
  }
  b.pieces.clear();
}

void CWritePipeline::ProcessSafely(Block& b) {
  try {
    Process(b);
  } catch (const std::bad_alloc&) {
    Fail(Status::MemoryLimit("out of memory while writing"));
  } catch (...) {
    Fail(Status::Internal("unexpected failure while writing"));
  }
  // Cleared again because Process may throw before its own clear, and the pieces hold references
  // to their jobs.
  b.pieces.clear();
}

void CWritePipeline::WriterLoop() {
  for (;;) {
    Block* b = nullptr;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [&] { return !full_.empty() || stop_; });
      if (full_.empty()) return;
      b = full_.front();
      full_.pop_front();
      busy_ = true;
    }
    ProcessSafely(*b);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      busy_ = false;
      free_.push_back(b);
    }
    changed_.notify_all();
  }
}

}  // namespace vx7z
