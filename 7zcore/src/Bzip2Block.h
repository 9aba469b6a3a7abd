// The entropy stage of a BZip2 block: the symbol map, the Huffman tables and their
// selectors, then the symbols themselves, undone through move-to-front and the zero-run
// coding into the block's bytes (still in sorted order; Bzip2Output takes it from there).
#pragma once

#include <cstdint>
#include <memory>

#include "BitReader.h"
#include "Status.h"
#include "StopSignal.h"

namespace vx7z {

// Largest block a stream may declare: level 9, 900 000 bytes.
constexpr uint32_t kBzip2MaxBlockSize = 900000;

struct CBzip2Block {
  // Allocates room for `n` bytes and makes it the block size; false when the allocation fails.
  bool Reserve(uint32_t n);

  std::unique_ptr<uint32_t[]> tt;  // byte i in the low 8 bits; Bzip2Output adds the links
  uint32_t allocated = 0;          // entries of tt
  uint32_t capacity = 0;           // the stream's block size: the most a block may hold
  uint32_t size = 0;               // bytes in this block
  uint32_t origPtr = 0;            // where the original first byte sits among the sorted ones
  uint32_t expectedCrc = 0;        // the block's CRC as stored before it
  uint32_t counts[256] = {};       // occurrences of each byte value
};

// Reads a block's body (what follows its magic number and CRC) into `block`. Asks `stop` (when
// given) every kStopCheckBytes symbols or so: a block holds up to 900 000 of them.
Status ReadBzip2Block(CBitReader& bits, CBzip2Block& block, CStopSignal* stop);

}  // namespace vx7z
