// The output stage of a BZip2 block against the plain reading of it: one chain of links from
// the block's start, runs undone byte by byte, the CRC bit by bit. Blocks of real transforms
// (their links make one cycle) and blocks of bytes at random (several cycles, as in a damaged
// block: they must read as the plain reading reads them).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "Bzip2Block.h"
#include "Bzip2Output.h"
#include "StopSignal.h"

namespace {

struct SortedBlock {
  std::vector<uint8_t> last;  // the last byte of each sorted rotation
  uint32_t origPtr = 0;       // where the text itself sits among them
};

// The transform of `text`, which must not repeat itself (its rotations all differ).
SortedBlock Transform(const std::vector<uint8_t>& text) {
  const uint32_t n = uint32_t(text.size());
  std::vector<uint32_t> rotations(n);
  std::iota(rotations.begin(), rotations.end(), 0u);
  std::sort(rotations.begin(), rotations.end(), [&](uint32_t a, uint32_t b) {
    for (uint32_t k = 0; k < n; ++k) {
      const uint8_t x = text[(a + k) % n], y = text[(b + k) % n];
      if (x != y) return x < y;
    }
    return false;
  });
  SortedBlock block;
  for (uint32_t i = 0; i < n; ++i) {
    block.last.push_back(text[(rotations[i] + n - 1) % n]);
    if (rotations[i] == 0) block.origPtr = i;
  }
  return block;
}

struct Reading {
  std::vector<uint8_t> bytes;
  uint32_t crc = 0;
};

uint32_t CrcBitByBit(const std::vector<uint8_t>& data) {
  uint32_t crc = 0xFFFFFFFF;
  for (const uint8_t b : data) {
    crc ^= uint32_t(b) << 24;
    for (int k = 0; k < 8; ++k) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  }
  return ~crc;
}

// One chain of links, from where the first byte sits, for as many steps as the block has bytes.
Reading PlainReading(const SortedBlock& block) {
  const uint32_t n = uint32_t(block.last.size());
  std::vector<uint32_t> next(n);
  uint32_t start[256] = {};
  for (const uint8_t b : block.last) ++start[b];
  for (uint32_t sum = 0, b = 0; b < 256; ++b) std::swap(sum, start[b]), sum += start[b];
  for (uint32_t i = 0; i < n; ++i) next[start[block.last[i]]++] = i;
  Reading r;
  unsigned same = 0;
  uint8_t last = 0;
  for (uint32_t k = 0, pos = next[block.origPtr]; k < n; ++k, pos = next[pos]) {
    const uint8_t b = block.last[pos];
    if (same == 4) {
      r.bytes.insert(r.bytes.end(), b, last);
      same = 0;
      continue;
    }
    same = (same != 0 && b == last) ? same + 1 : 1;
    last = b;
    r.bytes.push_back(b);
  }
  r.crc = CrcBitByBit(r.bytes);
  return r;
}

void Load(const SortedBlock& from, vx7z::CBzip2Block& block) {
  const uint32_t n = uint32_t(from.last.size());
  ASSERT_TRUE(block.Reserve(vx7z::kBzip2MaxBlockSize));
  std::fill(std::begin(block.counts), std::end(block.counts), 0u);
  for (uint32_t i = 0; i < n; ++i) {
    block.Sorted()[i] = from.last[i];
    ++block.counts[from.last[i]];
  }
  block.size = n;
  block.origPtr = from.origPtr;
}

std::vector<uint8_t> RandomBytes(uint32_t n, unsigned values, uint32_t seed) {
  std::mt19937 rnd(seed);
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = uint8_t('a' + rnd() % values);
  return v;
}

TEST(Bzip2Output, ReadsEveryBlockAsOneChainOfLinksDoes) {
  struct Case {
    const char* what;
    uint32_t size;
    unsigned values;  // byte values used: few make runs of four and their counts
    bool transformed;  // a real transform, else bytes at random (links in several cycles)
    size_t capacity;  // bytes asked of each Emit
  };
  const Case cases[] = {
      {"one byte", 1, 1, true, 1},
      {"fewer bytes than walks", 5, 3, true, 1},
      {"as many bytes as walks", vx7z::kBzip2Walks, 2, true, 3},
      {"a byte more than walks", vx7z::kBzip2Walks + 1, 2, true, 2},
      {"a piece and a byte", 4097, 3, true, 777},
      {"many pieces, runs with counts", 150000, 3, true, 65536},
      {"many pieces, all byte values", 150000, 256, true, 4096},
      {"damaged: a few bytes", 9, 2, false, 1},
      {"damaged: links in several cycles", 150000, 3, false, 65536},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> text = RandomBytes(c.size, c.values, c.size);
    SortedBlock sorted;
    if (c.transformed) {
      sorted = Transform(text);
    } else {
      sorted.last = text;
      sorted.origPtr = c.size / 3;
    }
    const Reading want = PlainReading(sorted);
    vx7z::CBzip2Block block;
    Load(sorted, block);
    vx7z::CBzip2Output output;
    ASSERT_TRUE(output.Start(block, nullptr).ok());
    std::vector<uint8_t> got, piece(c.capacity);
    while (!output.Done()) {
      const size_t n = output.Emit(piece.data(), piece.size());
      ASSERT_NE(n, 0u);
      got.insert(got.end(), piece.begin(), piece.begin() + std::ptrdiff_t(n));
    }
    EXPECT_EQ(output.Emit(piece.data(), piece.size()), 0u);
    EXPECT_TRUE(got == want.bytes) << got.size() << " bytes against " << want.bytes.size();
    EXPECT_EQ(output.Crc(), want.crc);
    if (c.transformed && c.values > 3) {
      EXPECT_TRUE(got == text);  // (no runs of four in it)
    }
  }
}

// The stop signal is asked every kStopCheckBytes of a block's bytes put back in order, on
// either way of walking, and a stop ends the walk.
TEST(Bzip2Output, AsksTheStopSignalWhileWalking) {
  const uint32_t size = 150000;
  const SortedBlock transformed = Transform(RandomBytes(size, 256, 7));
  SortedBlock damaged;  // (links in several cycles)
  damaged.last = RandomBytes(size, 256, 8);
  const SortedBlock* blocks[] = {&transformed, &damaged};
  for (const SortedBlock* sorted : blocks) {
    vx7z::CBzip2Block block;
    Load(*sorted, block);
    unsigned asked = 0;
    vx7z::CStopSignal never([&] { return ++asked, false; });
    vx7z::CBzip2Output output;
    ASSERT_TRUE(output.Start(block, &never).ok());
    EXPECT_GE(asked, size / vx7z::kStopCheckBytes);

    Load(*sorted, block);
    asked = 0;
    vx7z::CStopSignal second([&] { return ++asked == 2; });
    EXPECT_EQ(output.Start(block, &second).result(), vx7z::Result::cancelled);
    EXPECT_EQ(asked, 2u);
  }
}

}  // namespace
