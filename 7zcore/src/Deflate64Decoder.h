// 7z's Deflate64 coder: Deflate with a 64 KiB window, length code 285 taking 16 extra bits
// (lengths up to 65538) and distance codes 30 and 31. A raw stream of blocks (stored, fixed or
// dynamic Huffman codes) ending with the block marked final; nothing may follow it.
#pragma once

#include <cstdint>
#include <memory>

#include "ByteSource.h"
#include "InBuffer.h"

namespace vx7z {

// A canonical Huffman code: a table of the first kFastBits bits for short codes, and the
// counts per length for the long ones.
struct CDeflate64Code {
  static constexpr unsigned kFastBits = 10;
  static constexpr unsigned kMaxBits = 15;
  static constexpr unsigned kMaxSymbols = 288;
  uint16_t fast[1u << kFastBits];    // symbol << 4 | length, or 0 for a longer code
  uint16_t count[kMaxBits + 1];      // codes of each length
  uint16_t symbols[kMaxSymbols];     // symbols ordered by code
  // False when the lengths over-subscribe the code, or leave it incomplete with more than
  // one code (a single code of one bit is allowed, as the format says for distances).
  bool Build(const uint8_t* lengths, unsigned n);
};

class CDeflate64Source : public IByteSource {
 public:
  static constexpr uint32_t kWindowSize = 1u << 16;
  static constexpr size_t kInputSize = 1u << 16;
  // The window, the input buffer and the two codes.
  static constexpr uint64_t kMemory = kWindowSize + kInputSize + 2 * sizeof(CDeflate64Code) + 1024;

  explicit CDeflate64Source(IByteSource& input);
  // Allocates the window (charged by the caller before).
  Status Init();
  Status Read(uint8_t* buffer, size_t capacity, size_t& got) override;

 private:
  enum class Phase { blockHeader, stored, huffman, end };
  // Makes n (<= 32) bits available; past the end of the input zero bits follow, counted.
  Status Need(unsigned n);
  uint32_t Take(unsigned n);
  Status Bits(unsigned n, uint32_t& v);
  Status Decode(const CDeflate64Code& code, unsigned& symbol);
  Status ReadBlockHeader();
  Status ReadDynamicCodes();
  Status CheckEnd();
  void Put(uint8_t* out, size_t& got, uint8_t b) {
    window_[pos_++ & (kWindowSize - 1)] = b;
    out[got++] = b;
  }

  CInBuffer in_;
  std::unique_ptr<uint8_t[]> window_;
  CDeflate64Code lit_, dist_;
  uint64_t bits_ = 0;      // next bits, least significant first
  unsigned count_ = 0;     // valid bits in bits_ (phantom zeros included)
  unsigned phantom_ = 0;   // zero bits added past the end of the input
  uint64_t pos_ = 0;       // bytes decoded so far
  Phase phase_ = Phase::blockHeader;
  bool final_ = false;     // the current block is the last
  uint32_t storedLeft_ = 0;
  uint32_t matchLeft_ = 0, matchDist_ = 0;
};

}  // namespace vx7z
