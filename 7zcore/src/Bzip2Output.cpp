#include "Bzip2Output.h"

#include <cstring>

namespace vx7z {
namespace {

struct CrcTable {
  uint32_t t[256];
  CrcTable() {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i << 24;
      for (int k = 0; k < 8; ++k) c = (c << 1) ^ (0x04C11DB7u & (0u - (c >> 31)));
      t[i] = c;
    }
  }
};

const uint32_t* Table() {
  static const CrcTable table;
  return table.t;
}

// Four equal bytes are followed by a count of further copies.
constexpr unsigned kRunBeforeCount = 4;

}  // namespace

uint32_t Bzip2CrcByte(uint32_t crc, uint8_t b) { return (crc << 8) ^ Table()[(crc >> 24) ^ b]; }

void CBzip2Output::Start(CBzip2Block& block) {
  // Each sorted position learns where the next byte of the original text sits: the byte at
  // position i is followed by the i-th occurrence of its value in sorted order.
  uint32_t next[256];
  uint32_t sum = 0;
  for (unsigned b = 0; b < 256; ++b) {
    next[b] = sum;
    sum += block.counts[b];
  }
  uint32_t* tt = block.tt.get();
  for (uint32_t i = 0; i < block.size; ++i) {
    const uint8_t b = uint8_t(tt[i]);
    tt[next[b]++] |= i << 8;
  }
  tt_ = tt;
  pos_ = tt[block.origPtr] >> 8;
  left_ = block.size;
  repeat_ = 0;
  same_ = 0;
  crc_ = 0xFFFFFFFF;
}

size_t CBzip2Output::Emit(uint8_t* out, size_t capacity) {
  // The state in locals: the output's byte stores may alias any member, which would otherwise
  // be read again from memory after each of them.
  const uint32_t* table = Table();
  const uint32_t* tt = tt_;
  uint32_t crc = crc_, pos = pos_, left = left_, repeat = repeat_;
  unsigned same = same_;
  uint8_t last = last_;
  size_t n = 0;
  while (n < capacity) {
    if (repeat) {
      const size_t k = repeat < capacity - n ? repeat : capacity - n;
      std::memset(out + n, last, k);
      for (size_t j = 0; j < k; ++j) crc = (crc << 8) ^ table[(crc >> 24) ^ last];
      n += k;
      repeat -= uint32_t(k);
      continue;
    }
    if (left == 0) break;
    const uint32_t e = tt[pos];
    const uint8_t b = uint8_t(e);
    pos = e >> 8;
    --left;
    if (same == kRunBeforeCount) {
      repeat = b;  // a count, not a byte of the text
      same = 0;
      continue;
    }
    same = (same != 0 && b == last) ? same + 1 : 1;
    last = b;
    out[n++] = b;
    crc = (crc << 8) ^ table[(crc >> 24) ^ b];
  }
  crc_ = crc;
  pos_ = pos;
  left_ = left;
  repeat_ = repeat;
  same_ = same;
  last_ = last;
  return n;
}

}  // namespace vx7z
