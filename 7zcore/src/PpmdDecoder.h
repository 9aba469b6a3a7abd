// 7z's PPMd coder as a pull stream: the model order and memory size from the coder's five
// property bytes, the range decoder over the packed input, one model symbol per output byte.
// 7z writes no end mark: the folder's unpacked size says where the data ends.
#pragma once

#include <cstdint>

#include "ByteSource.h"
#include "PpmdModel.h"
#include "PpmdRangeDecoder.h"

namespace vx7z {

struct CPpmdProps {
  unsigned order = 0;   // longest context, 2..64
  uint32_t memory = 0;  // the model's memory in bytes
};

// Checks the five property bytes: the order, then the memory size (UINT32, little-endian).
Status ParsePpmdProps(const uint8_t* data, size_t size, CPpmdProps& props);

class CPpmdSource : public IByteSource {
 public:
  // What the decoder allocates for a model of `memory` bytes: the model, its tables, the input.
  static uint64_t MemoryFor(uint32_t memory) { return uint64_t(memory) + sizeof(CPpmdModel) + (64 << 10) + 64; }

  CPpmdSource(IByteSource& input, const CPpmdProps& props, uint64_t unpackSize)
      : rc_(input), props_(props), remaining_(unpackSize) {}
  // Allocates the model (charged by the caller before).
  Status Init();
  Status Read(uint8_t* buffer, size_t capacity, size_t& got) override;

 private:
  CPpmdRangeDecoder rc_;
  CPpmdModel model_;
  CPpmdProps props_;
  uint64_t remaining_;    // symbols still to decode
  bool started_ = false;  // the range decoder and the model were initialised
};

}  // namespace vx7z
