// The output stage of a BZip2 block: the inverse Burrows-Wheeler transform (the sorted bytes
// linked back into their original order), the first run-length coding undone (four equal
// bytes and a count), and the block's CRC over what comes out.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Bzip2Block.h"

namespace vx7z {

class CBzip2Output {
 public:
  // Links the block's bytes; the block stays in use until Done().
  void Start(CBzip2Block& block);
  // Writes up to `capacity` bytes of the block's output; returns how many.
  size_t Emit(uint8_t* out, size_t capacity);
  bool Done() const { return left_ == 0 && repeat_ == 0; }
  // The CRC of everything emitted since Start (final once Done()).
  uint32_t Crc() const { return ~crc_; }

 private:
  const uint32_t* tt_ = nullptr;
  uint32_t pos_ = 0;       // the next link to follow
  uint32_t left_ = 0;      // block bytes not yet taken
  uint32_t repeat_ = 0;    // copies of last_ still to emit (from a run count)
  unsigned same_ = 0;      // how many equal bytes were emitted in a row (up to 4)
  uint8_t last_ = 0;       // the last byte taken from the block
  uint32_t crc_ = 0xFFFFFFFF;
};

// BZip2's CRC-32: polynomial 0x04C11DB7, most significant bit first.
uint32_t Bzip2CrcByte(uint32_t crc, uint8_t b);

}  // namespace vx7z
