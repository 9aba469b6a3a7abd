#include "Bzip2Block.h"

#include <cstring>
#include <new>

#include "Bzip2Huffman.h"

namespace vx7z {
namespace {

constexpr unsigned kMinGroups = 2;
constexpr unsigned kMaxGroups = 6;
constexpr unsigned kGroupSize = 50;  // symbols coded with one table before the next selector
// Enough selectors for the largest block at one symbol per byte, plus the end symbol.
constexpr unsigned kMaxSelectors = 2 + kBzip2MaxBlockSize / kGroupSize;
constexpr unsigned kRunA = 0, kRunB = 1;
// Groups of symbols decoded between two questions to the stop signal.
constexpr uint32_t kGroupsPerStopCheck = kStopCheckBytes / kGroupSize;

// A run-length that cannot fit in the block: what is left of it is corrupt.
inline bool RunFits(uint32_t have, uint32_t run, uint32_t capacity) { return run <= capacity - have; }

// mtf[1..pos] = mtf[0..pos-1]: eight bytes at a time from the top, then byte by byte. Most
// positions are near the front, where a call to memmove would cost more than the move.
inline void MoveUp(uint8_t* mtf, unsigned pos) {
  unsigned j = pos;
  for (; j >= 8; j -= 8) {
    uint64_t chunk;
    std::memcpy(&chunk, mtf + j - 8, 8);
    std::memcpy(mtf + j - 7, &chunk, 8);
  }
  for (; j != 0; --j) mtf[j] = mtf[j - 1];
}

}  // namespace

bool CBzip2Block::Reserve(uint32_t n) {
  if (allocated < n) {
    memory.reset(new (std::nothrow) uint8_t[size_t(Bzip2BlockMemory(n))]);
    allocated = memory ? n : 0;
  }
  capacity = allocated >= n ? n : 0;
  return capacity != 0;
}

Status ReadBzip2Block(CBitReader& bits, CBzip2Block& block, CStopSignal* stop) {
  uint32_t v = 0;
  VX7Z_TRY(bits.Bits(1, v));
  if (v) return Status::Unsupported("BZip2 randomised block");
  VX7Z_TRY(bits.Bits(24, block.origPtr));

  // Which byte values occur: 16 ranges of 16, each present range with its own bitmap.
  uint8_t unseq[256];
  unsigned inUse = 0;
  uint32_t ranges = 0;
  VX7Z_TRY(bits.Bits(16, ranges));
  for (unsigned r = 0; r < 16; ++r) {
    if (!(ranges & (0x8000u >> r))) continue;
    uint32_t map = 0;
    VX7Z_TRY(bits.Bits(16, map));
    for (unsigned j = 0; j < 16; ++j)
      if (map & (0x8000u >> j)) unseq[inUse++] = uint8_t(r * 16 + j);
  }
  if (inUse == 0) return Status::Corrupt("BZip2 block uses no byte values");
  const unsigned alphabet = inUse + 2;  // the two run symbols, inUse - 1 positions, the end
  const unsigned endOfBlock = inUse + 1;

  uint32_t groups = 0, selectors = 0;
  VX7Z_TRY(bits.Bits(3, groups));
  if (groups < kMinGroups || groups > kMaxGroups) return Status::Corrupt("BZip2 block with a bad table count");
  VX7Z_TRY(bits.Bits(15, selectors));
  if (selectors == 0 || selectors > kMaxSelectors) return Status::Corrupt("BZip2 block with a bad selector count");

  // Selectors: unary numbers, move-to-front over the table indexes.
  uint8_t selector[kMaxSelectors];
  uint8_t order[kMaxGroups] = {0, 1, 2, 3, 4, 5};
  for (uint32_t s = 0; s < selectors; ++s) {
    unsigned j = 0;
    for (;;) {
      VX7Z_TRY(bits.Bits(1, v));
      if (!v) break;
      if (++j >= groups) return Status::Corrupt("BZip2 selector out of range");
    }
    const uint8_t t = order[j];
    for (; j > 0; --j) order[j] = order[j - 1];
    order[0] = t;
    selector[s] = t;
  }

  // Code lengths: a start, then for each symbol a walk of +1 / -1 steps, each within 1..20.
  CBzip2Huffman tables[kMaxGroups];
  for (unsigned t = 0; t < groups; ++t) {
    uint8_t lengths[kBzip2MaxAlphabet];
    uint32_t len = 0;
    VX7Z_TRY(bits.Bits(5, len));
    for (unsigned s = 0; s < alphabet; ++s) {
      for (;;) {
        if (len < 1 || len > kBzip2MaxCodeLength) return Status::Corrupt("BZip2 code length out of range");
        VX7Z_TRY(bits.Bits(1, v));
        if (!v) break;
        VX7Z_TRY(bits.Bits(1, v));
        len = v ? len - 1 : len + 1;
      }
      lengths[s] = uint8_t(len);
    }
    if (!tables[t].Build(lengths, alphabet)) return Status::Corrupt("BZip2 code lengths over-subscribed");
  }

  // The symbols: move-to-front positions and runs of the front byte.
  uint8_t mtf[256];
  for (unsigned i = 0; i < 256; ++i) mtf[i] = uint8_t(i);
  std::memset(block.counts, 0, sizeof block.counts);
  uint32_t* const tt = block.Sorted();
  const uint32_t capacity = block.capacity;
  uint32_t n = 0;
  uint32_t run = 0;        // length of the pending run of the front byte
  unsigned runShift = 0;   // weight of the next run digit
  uint32_t group = 0;      // selectors used so far
  unsigned groupLeft = 0;  // symbols left before the next selector
  const CBzip2Huffman* table = nullptr;
  for (;;) {
    if (groupLeft == 0) {
      if (group >= selectors) return Status::Corrupt("BZip2 block runs past its selectors");
      if (group % kGroupsPerStopCheck == 0 && stop && stop->Requested()) return Status::Cancelled();
      table = &tables[selector[group++]];
      groupLeft = kGroupSize;
    }
    --groupLeft;
    if (bits.RawCount() < kBzip2MaxCodeLength) VX7Z_TRY(bits.Need(kBzip2MaxCodeLength));
    unsigned sym = 0, len = 0;
    if (!table->Decode(bits.Peek(kBzip2MaxCodeLength), sym, len)) return Status::Corrupt("BZip2 code not in the table");
    bits.Drop(len);
    if (sym <= kRunB) {
      // Runs are written in bijective base 2: RUNA adds 1, RUNB adds 2, times the weight.
      run += (sym - kRunA + 1) << runShift;
      ++runShift;
      if (!RunFits(n, run, capacity)) return Status::Corrupt("BZip2 run longer than its block");
      continue;
    }
    if (run) {
      const uint8_t b = unseq[mtf[0]];
      for (uint32_t k = 0; k < run; ++k) tt[n + k] = b;
      n += run;
      block.counts[b] += run;
      run = 0;
      runShift = 0;
    }
    if (sym == endOfBlock) break;
    const unsigned pos = sym - 1;  // 1..inUse-1: a move-to-front position
    const uint8_t m = mtf[pos];
    MoveUp(mtf, pos);
    mtf[0] = m;
    if (n >= capacity) return Status::Corrupt("BZip2 block longer than its stream's block size");
    const uint8_t b = unseq[m];
    tt[n++] = b;
    ++block.counts[b];
  }
  if (bits.Overrun()) return Status::Corrupt("BZip2 stream truncated");
  if (block.origPtr >= n) return Status::Corrupt("BZip2 block start beyond its data");
  block.size = n;
  return Status::Ok();
}

}  // namespace vx7z
