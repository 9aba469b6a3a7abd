// 7z's BZip2 coder: one BZip2 stream ("BZh" and a block size), a sequence of blocks (magic, CRC,
// body) ended by an end-of-stream mark with the CRC of all its blocks. 7z writes one stream per
// coder: a second stream, or anything else after the mark, is damage.
// A state machine over the stream; the entropy and output stages of a block have files of
// their own.
#pragma once

#include <cstdint>

#include "BitReader.h"
#include "ByteSource.h"
#include "Bzip2Block.h"
#include "Bzip2Output.h"
#include "StopSignal.h"

namespace vx7z {

class CBzip2Source : public IByteSource {
 public:
  // What the decoder allocates: a block of the largest size, and its input buffer.
  static constexpr uint64_t kMemory = Bzip2BlockMemory(kBzip2MaxBlockSize) + (64 << 10);

  // `stop` (may be null) is asked while a block is decoded, as between the caller's reads.
  CBzip2Source(IByteSource& input, CStopSignal* stop) : bits_(input), stop_(stop) {}
  Status Read(uint8_t* buffer, size_t capacity, size_t& got) override;

 private:
  enum class Phase {
    streamHeader,  // "BZh" and the level digit come next
    blockHeader,   // a block's magic or the end-of-stream mark comes next
    output,        // the current block's bytes are being delivered
    afterStream,   // an end-of-stream mark was read: the input must end
    end,           // the input is used up
  };
  Status ReadStreamHeader();
  Status ReadBlockHeader();
  Status FinishBlock();
  Status AfterStream();

  CBitReader bits_;
  CStopSignal* stop_;
  CBzip2Block block_;
  CBzip2Output output_;
  Phase phase_ = Phase::streamHeader;
  uint32_t blockSize_ = 0;     // the current stream's block size (level times 100 000)
  uint32_t streamCrc_ = 0;     // the blocks' CRCs combined, as the end-of-stream mark holds it
};

}  // namespace vx7z
