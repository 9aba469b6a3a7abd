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

// p[1..k] = p[0..k-1]: eight bytes at a time from the top, then byte by byte.
inline void MoveUp(uint8_t* p, unsigned k) {
  unsigned j = k;
  for (; j >= 8; j -= 8) {
    uint64_t chunk;
    std::memcpy(&chunk, p + j - 8, 8);
    std::memcpy(p + j - 7, &chunk, 8);
  }
  for (; j != 0; --j) p[j] = p[j - 1];
}

// The move-to-front list of a block's byte values. Most positions taken are among the first
// eight: those live in a register, where moving them costs no memory traffic (in memory,
// the next symbol's wide loads over the bytes just stored would wait for the stores).
class CMoveToFront {
 public:
  CMoveToFront(const uint8_t* values, unsigned count) {
    for (unsigned i = 0; i < count; ++i) {
      if (i < 8) {
        front_ |= uint64_t(values[i]) << (8 * i);
      } else {
        rest_[i] = values[i];
      }
    }
  }
  uint8_t Front() const { return uint8_t(front_); }
  // Moves the value at `pos` (within the list) to the front and returns it.
  uint8_t Take(unsigned pos) {
    if (pos < 8) {
      const unsigned shift = 8 * pos;
      const uint8_t v = uint8_t(front_ >> shift);
      const uint64_t belowMask = (uint64_t(1) << shift) - 1;
      const uint64_t above = front_ & ~(belowMask << 8 | 0xFF);
      front_ = above | (front_ & belowMask) << 8 | v;
      return v;
    }
    const uint8_t v = rest_[pos];
    MoveUp(rest_ + 8, pos - 8);
    rest_[8] = uint8_t(front_ >> 56);
    front_ = front_ << 8 | v;
    return v;
  }

 private:
  uint64_t front_ = 0;      // positions 0 to 7, position 0 in the low byte
  uint8_t rest_[256] = {};  // positions 8 and up, at their own index
};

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
  CMoveToFront mtf(unseq, inUse);
  std::memset(block.counts, 0, sizeof block.counts);
  uint32_t* const tt = block.Sorted();
  const uint32_t capacity = block.capacity;
  uint32_t n = 0;
  uint32_t run = 0;        // length of the pending run of the front byte
  unsigned runShift = 0;   // weight of the next run digit
  uint32_t group = 0;      // selectors used so far
  unsigned groupLeft = 0;  // symbols left before the next selector
  const CBzip2Huffman* table = nullptr;
  // The bit reader's state in locals while symbols are read: the block's stores may alias its
  // count, which would otherwise be read again from memory for every symbol.
  uint64_t window = bits.RawBits();
  unsigned have = bits.RawCount();
  for (;;) {
    if (groupLeft == 0) {
      if (group >= selectors) return Status::Corrupt("BZip2 block runs past its selectors");
      if (group % kGroupsPerStopCheck == 0 && stop && stop->Requested()) return Status::Cancelled();
      table = &tables[selector[group++]];
      groupLeft = kGroupSize;
    }
    --groupLeft;
    if (have < kBzip2MaxCodeLength) {
      bits.RawBits() = window;
      bits.RawCount() = have;
      VX7Z_TRY(bits.Need(kBzip2MaxCodeLength));
      window = bits.RawBits();
      have = bits.RawCount();
    }
    unsigned sym = 0, len = 0;
    if (!table->Decode(uint32_t(window >> (64 - kBzip2MaxCodeLength)), sym, len)) {
      return Status::Corrupt("BZip2 code not in the table");
    }
    window <<= len;
    have -= len;
    if (sym <= kRunB) {
      // Runs are written in bijective base 2: RUNA adds 1, RUNB adds 2, times the weight.
      run += (sym - kRunA + 1) << runShift;
      ++runShift;
      if (!RunFits(n, run, capacity)) return Status::Corrupt("BZip2 run longer than its block");
      continue;
    }
    if (run) {
      const uint8_t b = mtf.Front();
      for (uint32_t k = 0; k < run; ++k) tt[n + k] = b;
      n += run;
      block.counts[b] += run;
      run = 0;
      runShift = 0;
    }
    if (sym == endOfBlock) {
      bits.RawBits() = window;
      bits.RawCount() = have;
      break;
    }
    const unsigned pos = sym - 1;  // 1..inUse-1: a move-to-front position
    const uint8_t b = mtf.Take(pos);
    if (n >= capacity) return Status::Corrupt("BZip2 block longer than its stream's block size");
    tt[n++] = b;
    ++block.counts[b];
  }
  if (bits.Overrun()) return Status::Corrupt("BZip2 stream truncated");
  if (block.origPtr >= n) return Status::Corrupt("BZip2 block start beyond its data");
  block.size = n;
  return Status::Ok();
}

}  // namespace vx7z
