#include "Filters.h"

#include <algorithm>
#include <cstring>

namespace vx7z {
namespace {

// The high byte of a plausible near call target: 0x00 or 0xFF.
inline bool IsMsByte(uint8_t b) { return b == 0 || b == 0xFF; }

// The index of the first E8 or E9 byte in data[i..end), or end. Eight bytes at a time: most of
// a program's bytes are neither, and a byte-by-byte scan spent more time than the conversions.
inline size_t NextCallOrJump(const uint8_t* data, size_t i, size_t end) {
#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  while (i + 8 <= end) {
    uint64_t w;
    std::memcpy(&w, data + i, 8);
    // A byte of y is zero where the byte was E8 or E9. The zero-byte test marks the lowest such
    // byte exactly: a false mark can only sit above a true one, at a later address here.
    const uint64_t y = (w ^ (kOnes * 0xE8)) & (kOnes * 0xFE);
    const uint64_t hit = (y - kOnes) & ~y & (kOnes * 0x80);
    if (hit != 0) return i + size_t(__builtin_ctzll(hit) >> 3);
    i += 8;
  }
#endif
  while (i < end && (data[i] & 0xFE) != 0xE8) ++i;
  return i;
}

}  // namespace

size_t CX86Filter::Convert(uint8_t* data, size_t size) {
  // For the mask of the previous three candidate positions: may this one be converted,
  // and which byte of the result decides whether to convert again.
  static const bool kAllowed[8] = {true, true, true, false, true, false, false, false};
  static const unsigned kByteIndex[8] = {0, 1, 2, 2, 3, 3, 3, 3};
  if (size < 5) return 0;
  if (pos_ - prevPos_ > 5) prevPos_ = pos_ - 5;
  const size_t limit = size - 5;
  size_t i = 0;
  for (;;) {
    i = NextCallOrJump(data, i, limit + 1);
    if (i > limit) break;
    uint8_t b;
    uint32_t here = pos_ + uint32_t(i);
    uint32_t offset = here - prevPos_;
    prevPos_ = here;
    if (offset > 5) {
      prevMask_ = 0;
    } else {
      for (uint32_t k = 0; k < offset; ++k) {
        prevMask_ &= 0x77;
        prevMask_ <<= 1;
      }
    }
    b = data[i + 4];
    if (IsMsByte(b) && kAllowed[(prevMask_ >> 1) & 7] && (prevMask_ >> 1) < 0x10) {
      uint32_t src = uint32_t(b) << 24 | uint32_t(data[i + 3]) << 16 | uint32_t(data[i + 2]) << 8 | data[i + 1];
      uint32_t dest;
      for (;;) {
        dest = src - (here + 5);
        if (prevMask_ == 0) break;
        unsigned idx = kByteIndex[(prevMask_ >> 1) & 7];
        b = uint8_t(dest >> (24 - idx * 8));
        if (!IsMsByte(b)) break;
        src = dest ^ ((1u << (32 - idx * 8)) - 1);
      }
      data[i + 4] = uint8_t(~(((dest >> 24) & 1) - 1));
      data[i + 3] = uint8_t(dest >> 16);
      data[i + 2] = uint8_t(dest >> 8);
      data[i + 1] = uint8_t(dest);
      i += 5;
      prevMask_ = 0;
    } else {
      ++i;
      prevMask_ |= 1;
      if (IsMsByte(b)) prevMask_ |= 0x10;
    }
  }
  pos_ += uint32_t(i);
  return i;
}

size_t CDeltaFilter::Convert(uint8_t* data, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    uint8_t v = uint8_t(data[i] + history_[uint8_t(pos_ - distance_)]);
    history_[pos_++] = v;
    data[i] = v;
  }
  return size;
}

CFilterSource::CFilterSource(IByteSource& input, std::unique_ptr<IFilter> filter)
    : input_(input), filter_(std::move(filter)), buf_(new uint8_t[kSize]) {}

Status CFilterSource::Read(uint8_t* buffer, size_t capacity, size_t& got) {
  got = 0;
  while (readyBegin_ == readyEnd_) {
    if (ended_ && readyEnd_ == dataEnd_) return Status::Ok();
    // Keep the unconverted tail, refill behind it.
    std::memmove(buf_.get(), buf_.get() + readyEnd_, dataEnd_ - readyEnd_);
    dataEnd_ -= readyEnd_;
    readyBegin_ = readyEnd_ = 0;
    while (!ended_ && dataEnd_ < kSize) {
      size_t n = 0;
      VX7Z_TRY(input_.Read(buf_.get() + dataEnd_, kSize - dataEnd_, n));
      if (n == 0) ended_ = true;
      dataEnd_ += n;
    }
    readyEnd_ = filter_->Convert(buf_.get(), dataEnd_);
    if (ended_) readyEnd_ = dataEnd_;  // the last few bytes pass unchanged
  }
  size_t n = std::min(capacity, readyEnd_ - readyBegin_);
  std::memcpy(buffer, buf_.get() + readyBegin_, n);
  readyBegin_ += n;
  got = n;
  return Status::Ok();
}

}  // namespace vx7z
