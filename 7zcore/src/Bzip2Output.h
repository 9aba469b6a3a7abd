// The output stage of a BZip2 block: the inverse Burrows-Wheeler transform (the sorted bytes
// linked back into their original order), the first run-length coding undone (four equal
// bytes and a count), and the block's CRC over what comes out.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Bzip2Block.h"
#include "Status.h"
#include "StopSignal.h"

namespace vx7z {

class CBzip2Output {
 public:
  // Puts the block's bytes back in their original order, asking `stop` (when given) every
  // kStopCheckBytes of them; the block stays in use until Done().
  Status Start(CBzip2Block& block, CStopSignal* stop);
  // Writes up to `capacity` bytes of the block's output; returns how many.
  size_t Emit(uint8_t* out, size_t capacity);
  bool Done() const { return span_ == spans_ && repeat_ == 0; }
  // The CRC of everything emitted since Start (final once Done()).
  uint32_t Crc() const { return ~crc_; }

 private:
  static constexpr uint32_t kMaxSpans = Bzip2TextPieces(kBzip2MaxBlockSize);

  Status WalkApart(uint32_t* sorted, uint32_t size, uint32_t first, uint8_t* text, CStopSignal* stop, bool& linked);
  Status WalkInOne(const uint32_t* sorted, uint32_t size, uint32_t first, uint8_t* text, CStopSignal* stop);

  // The block's bytes in order (run counts among them): spans of the text's pieces.
  const uint8_t* spanData_[kMaxSpans] = {};
  uint32_t spanSize_[kMaxSpans] = {};
  uint32_t spans_ = 0;             // spans in use
  uint32_t span_ = 0;              // the span being taken
  uint32_t at_ = 0;                // the next byte of that span
  uint32_t repeat_ = 0;            // copies of last_ still to emit (from a run count)
  unsigned same_ = 0;              // how many equal bytes were emitted in a row (up to 4)
  uint8_t last_ = 0;               // the last byte taken from the block
  uint32_t crc_ = 0xFFFFFFFF;
};

// BZip2's CRC-32 (polynomial 0x04C11DB7, most significant bit first) of `size` more bytes.
uint32_t Bzip2CrcUpdate(uint32_t crc, const uint8_t* data, size_t size);

}  // namespace vx7z
