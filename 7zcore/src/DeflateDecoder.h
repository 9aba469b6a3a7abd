// 7z's Deflate coder: a raw Deflate stream (no zlib or gzip wrapper), inflated by zlib; nothing
// may follow its final block.
#pragma once

#include <cstdint>
#include <memory>

#include "ByteSource.h"
#include "InBuffer.h"

namespace vx7z {

class CDeflateSource : public IByteSource {
 public:
  // What the decoder holds beside its input buffer: zlib's state and its 32 KiB window.
  static constexpr uint64_t kMemory = (32 << 10) + (16 << 10);

  explicit CDeflateSource(IByteSource& input);
  ~CDeflateSource() override;
  // Sets up zlib; its allocation failing is the memory result.
  Status Init();
  Status Read(uint8_t* buffer, size_t capacity, size_t& got) override;

 private:
  struct Stream;  // zlib's z_stream, kept out of this header

  CInBuffer in_;
  std::unique_ptr<Stream> stream_;
  bool started_ = false;  // zlib was initialised (and must be ended)
  bool ended_ = false;    // the final block was decoded
};

}  // namespace vx7z
