// 7z's Deflate and Deflate64 coders: a raw stream of blocks (stored, fixed or dynamic Huffman
// codes) ending with the block marked final; nothing may follow it. Deflate64 is the same
// format with a 64 KiB window, length code 285 taking 16 extra bits (lengths up to 65538) and
// distance codes 30 and 31; one decoder reads both, told which by its variant.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "ByteSource.h"
#include "InBuffer.h"

namespace vx7z {

enum class EDeflateVariant { deflate, deflate64 };

// A canonical Huffman code as a two-level table: the first kPrimaryBits bits of the stream
// index the primary table; a longer code's entry there points to a subtable indexed by the
// bits after them. An entry says how many bits to take, what kind of symbol it is, how many
// extra bits follow and a value (a literal, a length or distance base, a subtable's start).
struct CDeflateCode {
  static constexpr unsigned kPrimaryBits = 10;
  static constexpr unsigned kMaxBits = 15;
  static constexpr unsigned kMaxSymbols = 288;
  // The primary table, and a subtable of 2^(longest - kPrimaryBits) entries for each prefix
  // that longer codes share: at most one per symbol.
  static constexpr unsigned kEntries = (1u << kPrimaryBits) + kMaxSymbols * (1u << (kMaxBits - kPrimaryBits));

  // What an entry holds (bits 0-4: bits to take; 5-7: kind; 8-12: extra bits; 16-31: value).
  enum Kind : uint32_t { kLiteral = 0, kMatch = 1, kEndOfBlock = 2, kSubtable = 3, kInvalid = 4 };
  static constexpr uint32_t Entry(uint32_t kind, uint32_t extra, uint32_t value) {
    return kind << 5 | extra << 8 | value << 16;
  }
  static uint32_t BitsOf(uint32_t e) { return e & 31; }
  static uint32_t KindOf(uint32_t e) { return (e >> 5) & 7; }
  static uint32_t ExtraOf(uint32_t e) { return (e >> 8) & 31; }
  static uint32_t ValueOf(uint32_t e) { return e >> 16; }

  // Builds the table from code lengths (0 = unused), `info[symbol]` giving each symbol's
  // entry without its bit count. False when the lengths over-subscribe the code, or leave it
  // incomplete with anything but a single code of one bit (an empty code is allowed: its
  // lookups give kInvalid); a complete code is required when `mustBeComplete`.
  bool Build(const uint8_t* lengths, unsigned n, const uint32_t* info, bool mustBeComplete);

  uint32_t table[kEntries];
};

class CDeflateSource : public IByteSource {
 public:
  static constexpr size_t kInputSize = 1u << 16;
  // Decoded bytes are kept for matches to copy from: the largest window (Deflate64's), and
  // room after it for what is decoded before the caller takes it.
  static constexpr size_t kHistory = 1u << 16;
  static constexpr size_t kBufferSize = kHistory + (3u << 16);
  static constexpr size_t kCopySlack = 16;  // a match copy may write this far past its end
  // The output buffer, the input buffer and the two codes.
  static constexpr uint64_t kMemory =
      kBufferSize + kCopySlack + kInputSize + CInBuffer::kPad + 2 * sizeof(CDeflateCode) + 1024;

  CDeflateSource(IByteSource& input, EDeflateVariant variant);
  // Allocates the buffers (charged by the caller before).
  Status Init();
  Status Read(uint8_t* buffer, size_t capacity, size_t& got) override;
  // "Deflate" or "Deflate64", for messages.
  const char* Name() const;

 private:
  enum class Phase { blockHeader, stored, huffman, end };
  // What the fast loop stopped at.
  enum class Stop { input, output, endOfBlock, badLiteral, badDistance, farDistance };

  // Makes n (<= 32) bits available; past the end of the input zero bits follow, counted.
  Status Need(unsigned n);
  uint32_t Take(unsigned n);
  Status Bits(unsigned n, uint32_t& v);
  // The entry of the next code (Need(kMaxBits) first); its bits are taken.
  uint32_t Lookup(const CDeflateCode& code);
  Status DataError(const char* what) const;
  Status ReadBlockHeader();
  Status ReadDynamicCodes();
  Status EndOfBlock();
  Status CheckEnd();
  // Decodes into the buffer up to `limit`, one phase's worth at most.
  Status DecodeStored(size_t limit);
  Status DecodeHuffman(size_t limit);
  Stop FastLoop(size_t limit);
  Status SlowSymbol();
  void CopyPendingMatch(size_t limit);

  CInBuffer in_;
  const EDeflateVariant variant_;
  std::unique_ptr<uint8_t[]> buf_;  // kBufferSize + kCopySlack bytes
  size_t decoded_ = 0;              // bytes of buf_ decoded
  size_t delivered_ = 0;            // bytes of buf_ given to the caller
  std::unique_ptr<CDeflateCode> lit_, dist_;
  uint64_t bits_ = 0;      // next bits, least significant first; above count_ only the input's next bits or zeros
  unsigned count_ = 0;     // valid bits in bits_ (phantom zeros included)
  unsigned phantom_ = 0;   // zero bits added past the end of the input
  Phase phase_ = Phase::blockHeader;
  bool final_ = false;     // the current block is the last
  uint32_t storedLeft_ = 0;
  uint32_t matchLeft_ = 0, matchDist_ = 0;  // a match cut short by the end of the buffer
};

}  // namespace vx7z
