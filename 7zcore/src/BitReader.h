// Most-significant-bit-first bit reader over a pull stream (BZip2's bit order). Up to 32 bits
// are taken at a time. After the input ends, zero bits follow; Overrun() tells whether any of
// them were consumed, which the caller turns into "truncated" at its next checkpoint.
#pragma once

#include <cstdint>

#include "InBuffer.h"

namespace vx7z {

class CBitReader {
 public:
  explicit CBitReader(IByteSource& source) : in_(source, 1 << 16) {}

  // Makes at least `n` (<= 57) bits available to Peek; zeros are appended past the end.
  Status Need(unsigned n) {
    while (count_ < n) {
      if (in_.Avail() == 0) {
        VX7Z_TRY(in_.Fill(in_.Capacity()));
        if (in_.Avail() == 0) {
          // Past the end: zero bytes, counted so that consuming them can be detected.
          const unsigned room = (64 - count_) & ~7u;
          const unsigned add = room < 32 ? room : 32;
          count_ += add;
          phantom_ += add;
          continue;
        }
      }
      // Whole bytes while they fit below the bits already held.
      const uint8_t* p = in_.Data();
      size_t avail = in_.Avail(), used = 0;
      while (count_ <= 56 && used < avail) {
        bits_ |= uint64_t(p[used++]) << (56 - count_);
        count_ += 8;
      }
      in_.Skip(used);
    }
    return Status::Ok();
  }
  // The next n (1..32) bits without consuming them; Need(n) must have been called.
  uint32_t Peek(unsigned n) const { return uint32_t(bits_ >> (64 - n)); }
  void Drop(unsigned n) {
    bits_ <<= n;
    count_ -= n;
  }
  Status Bits(unsigned n, uint32_t& v) {
    VX7Z_TRY(Need(n));
    v = Peek(n);
    Drop(n);
    return Status::Ok();
  }
  // Drops the bits up to the next byte boundary of the input.
  void AlignToByte() { Drop(count_ % 8); }
  // True once bits past the end of the input were consumed.
  bool Overrun() const { return count_ < phantom_; }
  // Whether nothing but the zero bits past the end is left.
  Status AtEnd(bool& end) {
    end = false;
    if (count_ > phantom_) return Status::Ok();
    if (in_.Avail() == 0) VX7Z_TRY(in_.Fill(1));
    end = in_.Avail() == 0;
    return Status::Ok();
  }

  // For hot loops: the raw state, taken and given back around a stretch of decoding.
  uint64_t& RawBits() { return bits_; }
  unsigned& RawCount() { return count_; }

 private:
  CInBuffer in_;
  uint64_t bits_ = 0;     // the next bits, most significant first
  unsigned count_ = 0;    // how many of bits_ are valid (phantom zeros included)
  unsigned phantom_ = 0;  // zero bits appended after the end of the input
};

}  // namespace vx7z
