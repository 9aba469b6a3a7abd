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

// The inverse transform follows kBzip2Walks chains of links at once and writes each chain's
// bytes in pieces of kBzip2TextPiece, taken as they fill: the text's room is the block's size
// in pieces and a spare piece per chain.
constexpr uint32_t kBzip2Walks = 16;
constexpr uint32_t kBzip2TextPiece = 4096;
constexpr uint32_t Bzip2TextPieces(uint32_t size) { return (size + kBzip2TextPiece - 1) / kBzip2TextPiece + kBzip2Walks; }
// What a block of `size` bytes takes: four bytes per sorted byte and its link, and the text.
constexpr uint64_t Bzip2BlockMemory(uint32_t size) {
  return uint64_t(size) * 4 + uint64_t(Bzip2TextPieces(size)) * kBzip2TextPiece;
}

struct CBzip2Block {
  // Allocates room for `n` bytes and makes it the block size; false when the allocation fails.
  bool Reserve(uint32_t n);

  // Byte i of the block in the low 8 bits; Bzip2Output adds each byte's successor above it.
  uint32_t* Sorted() const { return reinterpret_cast<uint32_t*>(memory.get()); }
  // Bzip2Output's: Bzip2TextPieces(allocated) pieces for the block's bytes in their order.
  uint8_t* Text() const { return memory.get() + size_t(allocated) * 4; }

  // Both, in one plain allocation: with sixteen walks in flight, large pages (as a PPMd
  // model has) gained nothing measurable and took up to a large page more.
  std::unique_ptr<uint8_t[]> memory;
  uint32_t allocated = 0;          // entries of Sorted()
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
