// The memory budget of one archive, charged before memory is taken: the header bytes, the
// structures parsed from them (pack streams, folders, substreams, entries), the extraction's
// bookkeeping per entry, and what is left goes to the decoders' windows and buffers.
// Used by one thread at a time.
#pragma once

#include <cstdint>
#include <string>

#include "Status.h"

namespace vx7z {

// What a heap block costs beyond its bytes (the allocator's header and rounding).
constexpr uint64_t kHeapBlockOverhead = 32;

// Bytes a std::string of `length` takes on the heap (none while it fits in the object).
inline uint64_t StringHeapCost(uint64_t length) { return length < 16 ? 0 : length + 1 + kHeapBlockOverhead; }

class CMemoryBudget {
 public:
  explicit CMemoryBudget(uint64_t limit) : limit_(limit) {}

  Status Charge(uint64_t bytes, const char* what) {
    if (bytes > limit_ - used_) return Status::MemoryLimit(std::string(what) + " would take more than the memory budget");
    used_ += bytes;
    return Status::Ok();
  }
  void Release(uint64_t bytes) { used_ -= bytes < used_ ? bytes : used_; }
  uint64_t Left() const { return limit_ - used_; }
  uint64_t Used() const { return used_; }

 private:
  uint64_t limit_;
  uint64_t used_ = 0;
};

}  // namespace vx7z
