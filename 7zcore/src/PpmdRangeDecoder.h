// The range decoder of 7z's PPMd coder (not the binary one of LZMA): a 32-bit code and range,
// frequencies up to 2^16, and at most two bytes read per normalization. Bytes come from a
// buffered pull stream; reading past its end yields zeros and is remembered, which the
// decoder reports as truncated data.
#pragma once

#include <cstdint>

#include "InBuffer.h"

namespace vx7z {

class CPpmdRangeDecoder {
 public:
  explicit CPpmdRangeDecoder(IByteSource& source) : in_(source, 1 << 16), cur_(in_.Data()), end_(cur_) {}

  // The first byte must be zero; the next four start the code. False when they cannot.
  bool Init() {
    if (NextByte() != 0) return false;
    code_ = 0;
    for (int i = 0; i < 4; ++i) code_ = (code_ << 8) | NextByte();
    range_ = 0xFFFFFFFF;
    return code_ != 0xFFFFFFFF && !overrun_;
  }
  // Narrows the range to a total of frequencies; Below then compares the code with a sum of
  // them. Comparing against a product, where code_ / range_ would tell the code's place,
  // leaves one division per symbol instead of two: floor(code / r) < x exactly when code < x * r.
  void Narrow(uint32_t total) { range_ /= total; }
  bool Below(uint32_t cumulative) const { return code_ < uint64_t(cumulative) * range_; }
  // Takes the symbol at [start, start + size) of the total given to Narrow.
  void Decode(uint32_t start, uint32_t size) {
    code_ -= start * range_;
    range_ *= size;
    Normalize();
  }
  // A binary decision: 0 with probability size0 / 2^totalBits.
  unsigned DecodeBit(uint32_t size0, unsigned totalBits) {
    const uint32_t bound = (range_ >> totalBits) * size0;
    unsigned bit;
    if (code_ < bound) {
      range_ = bound;
      bit = 0;
    } else {
      code_ -= bound;
      range_ -= bound;
      bit = 1;
    }
    Normalize();
    return bit;
  }
  // A stream ends with its code at zero: the encoder flushed its whole low end.
  bool FinishedCleanly() const { return code_ == 0; }
  // Whether the input holds nothing beyond the bytes decoded (InputStatus tells of a failure).
  bool InputUsedUp() {
    if (cur_ != end_) return false;
    in_.Skip(size_t(cur_ - in_.Data()));
    Status st = in_.Fill(1);
    if (!st.ok() && inputStatus_.ok()) inputStatus_ = st;
    cur_ = in_.Data();
    end_ = cur_ + in_.Avail();
    return cur_ == end_;
  }
  // Bytes were wanted past the end of the input, or the input failed (InputStatus says how).
  bool Overrun() const { return overrun_; }
  const Status& InputStatus() const { return inputStatus_; }

 private:
  static constexpr uint32_t kTop = 1u << 24;

  void Normalize() {
    if (range_ < kTop) {
      code_ = (code_ << 8) | NextByte();
      range_ <<= 8;
      if (range_ < kTop) {
        code_ = (code_ << 8) | NextByte();
        range_ <<= 8;
      }
    }
  }
  // Bytes are taken from a window of the buffer kept in two pointers, given back to the
  // buffer only when it is refilled.
  uint8_t NextByte() {
    if (cur_ == end_ && !Refill()) return 0;
    return *cur_++;
  }
  bool Refill() {
    in_.Skip(size_t(cur_ - in_.Data()));
    Status st = in_.Fill(in_.Capacity());
    if (!st.ok() && inputStatus_.ok()) inputStatus_ = st;
    cur_ = in_.Data();
    end_ = cur_ + in_.Avail();
    if (cur_ == end_) overrun_ = true;
    return cur_ != end_;
  }

  CInBuffer in_;
  const uint8_t* cur_ = nullptr;  // the next byte of in_
  const uint8_t* end_ = nullptr;  // the end of what in_ held at its last fill
  uint32_t range_ = 0xFFFFFFFF;
  uint32_t code_ = 0;
  bool overrun_ = false;  // a byte past the end was asked for
  Status inputStatus_;    // the first failure of the input
};

}  // namespace vx7z
