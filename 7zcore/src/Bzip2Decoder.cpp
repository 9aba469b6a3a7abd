/*
 * Drives one BZip2 stream as a pull source. Read steps a phase machine through the stream header,
 * then each block's header, decoding and output. It ends with the end mark and a check that no
 * data follows. Each block's CRC is checked once its output is done and folded into the stream
 * CRC, which the end mark's CRC must equal.
 */
#include "Bzip2Decoder.h"

namespace vx7z {
namespace {

// The 48-bit marks, in two parts of 24 bits.
constexpr uint32_t kBlockMarkHigh = 0x314159, kBlockMarkLow = 0x265359;
constexpr uint32_t kEndMarkHigh = 0x177245, kEndMarkLow = 0x385090;

}  // namespace

Status CBzip2Source::ReadStreamHeader() {
  uint32_t sig = 0, level = 0;
  VX7Z_TRY(bits_.Bits(24, sig));
  VX7Z_TRY(bits_.Bits(8, level));
  if (bits_.Overrun()) return Status::Corrupt("BZip2 stream truncated");
  if (sig != 0x425A68) return Status::Corrupt("not a BZip2 stream");  // "BZh"
  if (level < '1' || level > '9') return Status::Corrupt("BZip2 stream with a bad block size");
  // Level '9' gives 900 000, the largest block. The block's memory is reserved once here and
  // reused for every block of the stream.
  blockSize_ = (level - '0') * 100000;
  if (!block_.Reserve(blockSize_)) return Status::MemoryLimit("cannot allocate a BZip2 block");
  streamCrc_ = 0;
  phase_ = Phase::blockHeader;
  return Status::Ok();
}

Status CBzip2Source::ReadBlockHeader() {
  uint32_t high = 0, low = 0, crc = 0;
  VX7Z_TRY(bits_.Bits(24, high));
  VX7Z_TRY(bits_.Bits(24, low));
  VX7Z_TRY(bits_.Bits(32, crc));
  if (bits_.Overrun()) return Status::Corrupt("BZip2 stream truncated");
  if (high == kEndMarkHigh && low == kEndMarkLow) {
    if (crc != streamCrc_) return Status::Corrupt("BZip2 stream CRC mismatch");
    // Padding bits after the end mark are dropped, so AfterStream tests for whole bytes only.
    bits_.AlignToByte();
    phase_ = Phase::afterStream;
    return Status::Ok();
  }
  if (high != kBlockMarkHigh || low != kBlockMarkLow) return Status::Corrupt("BZip2 block mark missing");
  block_.expectedCrc = crc;
  VX7Z_TRY(ReadBzip2Block(bits_, block_, stop_));
  VX7Z_TRY(output_.Start(block_, stop_));
  phase_ = Phase::output;
  return Status::Ok();
}

Status CBzip2Source::FinishBlock() {
  if (output_.Crc() != block_.expectedCrc) return Status::Corrupt("BZip2 block CRC mismatch");
  // Rotate left by one, then XOR in the block's CRC. For example, 0x80000001 rotates to 0x00000003
  // before the XOR.
  streamCrc_ = ((streamCrc_ << 1) | (streamCrc_ >> 31)) ^ block_.expectedCrc;
  phase_ = Phase::blockHeader;
  return Status::Ok();
}

Status CBzip2Source::AfterStream() {
  bool end = false;
  VX7Z_TRY(bits_.AtEnd(end));
  if (!end) return Status::Corrupt("data after the end of the BZip2 stream");
  phase_ = Phase::end;
  return Status::Ok();
}

Status CBzip2Source::Read(uint8_t* buffer, size_t capacity, size_t& got) {
  got = 0;
  // Header phases yield no bytes, so one call may pass several of them before returning data or
  // reaching the end.
  while (got == 0 && capacity > 0) {
    switch (phase_) {
      case Phase::streamHeader:
        VX7Z_TRY(ReadStreamHeader());
        break;
      case Phase::blockHeader:
        VX7Z_TRY(ReadBlockHeader());
        break;
      case Phase::output:
        got = output_.Emit(buffer, capacity);
        if (output_.Done()) VX7Z_TRY(FinishBlock());
        break;
      case Phase::afterStream:
        VX7Z_TRY(AfterStream());
        break;
      case Phase::end:
        return Status::Ok();
    }
  }
  return Status::Ok();
}

}  // namespace vx7z
