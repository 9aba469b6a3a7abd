/*
 * Decodes a Deflate64 stream into bytes on demand and keeps a 64 KiB window of recent output for
 * matches. Read drives a phase machine: ReadBlockHeader picks a stored, fixed or dynamic block,
 * the huffman phase decodes literals and length/distance pairs through CDeflate64Code tables, and
 * CheckEnd runs after the final block. All bits pass through Need and Take over a 64-bit buffer.
 * At the end of the input that buffer is padded with counted zero bits, so truncation is reported
 * at block headers, at the end and after each Read rather than in the middle of a code. Init must
 * run before Read, because Put writes into the window.
 */
#include "Deflate64Decoder.h"

#include <cstring>
#include <new>

namespace vx7z {
namespace {

constexpr unsigned kEndOfBlock = 256;
constexpr unsigned kLengthCodes = 29;  // 257..285
constexpr unsigned kDistanceCodes = 32;

// Length codes 257..285: base length and extra bits; 285 is Deflate64's long match.
const uint16_t kLengthBase[kLengthCodes] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                            31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 3};
// Example: code 266 (index 9) has base 13 and one extra bit, so it gives length 13 or 14.
const uint8_t kLengthExtra[kLengthCodes] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                            2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 16};
// Distance codes 0..31; 30 and 31 reach into the second half of the 64 KiB window.
const uint32_t kDistanceBase[kDistanceCodes] = {1,    2,    3,    4,    5,    7,     9,     13,    17,    25,   33,
                                                49,   65,   97,   129,  193,  257,   385,   513,   769,   1025, 1537,
                                                2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577, 32769, 49153};
// Code 31 covers 49153 plus up to 16383, reaching 65536, the whole window; code 4 covers 5 and 6.
const uint8_t kDistanceExtra[kDistanceCodes] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,  6,
                                                7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14};
// The order in which a dynamic block lists the lengths of the code-length code.
const uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

Status DataError(const char* what) { return Status::Corrupt(std::string("Deflate64 data error: ") + what); }

}  // namespace

bool CDeflate64Code::Build(const uint8_t* lengths, unsigned n) {
  std::memset(count, 0, sizeof count);
  for (unsigned i = 0; i < n; ++i) ++count[lengths[i]];
  // Symbols of length 0 have no code and must not count toward the sum of codes below.
  count[0] = 0;
  int left = 1;
  unsigned codes = 0;
  for (unsigned len = 1; len <= kMaxBits; ++len) {
    // left is the number of codes still free at this length; it goes negative once the lengths ask
    // for more codes than len bits hold.
    left = (left << 1) - count[len];
    if (left < 0) return false;
    codes += count[len];
  }
  // An empty code (all lengths zero) or a single code passes despite its unused space.
  if (left > 0 && codes > 1) return false;
  uint16_t offset[kMaxBits + 2] = {};
  // offset[len] is where the symbols of length len begin in symbols, in symbol order within a
  // length.
  for (unsigned len = 1; len <= kMaxBits; ++len) offset[len + 1] = uint16_t(offset[len] + count[len]);
  std::memset(fast, 0, sizeof fast);
  // The first canonical code of each length.
  uint32_t next[kMaxBits + 1] = {};
  for (unsigned len = 1, code = 0; len <= kMaxBits; ++len) {
    code = (code + count[len - 1]) << 1;
    next[len] = code;
  }
  for (unsigned sym = 0; sym < n; ++sym) {
    const unsigned len = lengths[sym];
    if (!len) continue;
    symbols[offset[len]++] = uint16_t(sym);
    const uint32_t code = next[len]++;
    if (len > kFastBits) continue;
    // The stream holds a code's first bit lowest: the table is indexed by the reversed code.
    uint32_t reversed = 0;
    for (unsigned b = 0; b < len; ++b) reversed |= ((code >> b) & 1) << (len - 1 - b);
    // The index bits above the code belong to the following codes, so the entry repeats every 1 <<
    // len slots; a 3-bit code reversed to 5 fills 5, 13, 21 and so on.
    for (uint32_t i = reversed; i < (1u << kFastBits); i += 1u << len) fast[i] = uint16_t(sym << 4 | len);
  }
  return true;
}

CDeflate64Source::CDeflate64Source(IByteSource& input) : in_(input, kInputSize) {}

Status CDeflate64Source::Init() {
  window_.reset(new (std::nothrow) uint8_t[kWindowSize]);
  if (!window_) return Status::MemoryLimit("cannot allocate the Deflate64 window");
  return Status::Ok();
}

Status CDeflate64Source::Need(unsigned n) {
  while (count_ < n) {
    if (in_.Avail() == 0) {
      VX7Z_TRY(in_.Fill(in_.Capacity()));
      if (in_.Avail() == 0) {
        // No input is left: eight zero bits are supplied and counted in phantom_. Decoding can
        // therefore run past the end, and the truncation shows where count_ < phantom_ is checked.
        count_ += 8;
        phantom_ += 8;
        continue;
      }
    }
    const uint8_t* p = in_.Data();
    size_t avail = in_.Avail(), used = 0;
    // Bytes are loaded while a whole byte still fits in the 64-bit buffer, so one pass may load
    // more than n bits.
    while (count_ <= 56 && used < avail) {
      bits_ |= uint64_t(p[used++]) << count_;
      count_ += 8;
    }
    in_.Skip(used);
  }
  return Status::Ok();
}

uint32_t CDeflate64Source::Take(unsigned n) {
  // Take(0) yields 0 and leaves the buffer as it is, which covers codes without extra bits.
  const uint32_t v = uint32_t(bits_ & ((uint64_t(1) << n) - 1));
  bits_ >>= n;
  count_ -= n;
  return v;
}

Status CDeflate64Source::Bits(unsigned n, uint32_t& v) {
  VX7Z_TRY(Need(n));
  v = Take(n);
  return Status::Ok();
}

Status CDeflate64Source::Decode(const CDeflate64Code& code, unsigned& symbol) {
  VX7Z_TRY(Need(CDeflate64Code::kMaxBits));
  const uint16_t entry = code.fast[bits_ & ((1u << CDeflate64Code::kFastBits) - 1)];
  if (entry) {
    Take(entry & 15);
    symbol = entry >> 4;
    return Status::Ok();
  }
  // A long code: walked one bit at a time through the counts per length.
  int value = 0, first = 0, index = 0;
  for (unsigned len = 1; len <= CDeflate64Code::kMaxBits; ++len) {
    value |= int((bits_ >> (len - 1)) & 1);
    const int n = code.count[len];
    // value is the code read so far, built most significant bit first from bits that arrive lowest
    // first; it belongs to this length when it is below first + n.
    if (value - n < first) {
      Take(len);
      symbol = code.symbols[index + (value - first)];
      return Status::Ok();
    }
    index += n;
    first = (first + n) << 1;
    value <<= 1;
  }
  return DataError("invalid Huffman code");
}

Status CDeflate64Source::ReadDynamicCodes() {
  uint32_t hlit = 0, hdist = 0, hclen = 0;
  VX7Z_TRY(Bits(5, hlit));
  VX7Z_TRY(Bits(5, hdist));
  VX7Z_TRY(Bits(4, hclen));
  const unsigned numLit = hlit + 257, numDist = hdist + 1, numCodeLengths = hclen + 4;
  uint8_t lengths[CDeflate64Code::kMaxSymbols + kDistanceCodes] = {};
  for (unsigned i = 0; i < numCodeLengths; ++i) {
    uint32_t v = 0;
    VX7Z_TRY(Bits(3, v));
    lengths[kCodeLengthOrder[i]] = uint8_t(v);
  }
  // The code-length code is decoded with the literal code's table, which is rebuilt below.
  if (!lit_.Build(lengths, 19)) return DataError("bad code-length code");
  uint8_t all[CDeflate64Code::kMaxSymbols + kDistanceCodes] = {};
  const unsigned total = numLit + numDist;
  for (unsigned i = 0; i < total;) {
    unsigned sym = 0;
    VX7Z_TRY(Decode(lit_, sym));
    if (sym < 16) {
      all[i++] = uint8_t(sym);
      continue;
    }
    uint32_t repeat = 0;
    uint8_t value = 0;
    // Code 16 repeats the previous length 3 to 6 times; 17 and 18 write zeros 3 to 10 and 11 to
    // 138 times.
    if (sym == 16) {
      if (i == 0) return DataError("repeated length without a previous one");
      value = all[i - 1];
      VX7Z_TRY(Bits(2, repeat));
      repeat += 3;
    } else if (sym == 17) {
      VX7Z_TRY(Bits(3, repeat));
      repeat += 3;
    } else {
      VX7Z_TRY(Bits(7, repeat));
      repeat += 11;
    }
    // The literal and distance lengths form one sequence, so a run may cross from one into the
    // other but not past their total.
    if (repeat > total - i) return DataError("code lengths overflow");
    while (repeat--) all[i++] = value;
  }
  // A block without a code for end-of-block could never end.
  if (all[kEndOfBlock] == 0) return DataError("no end-of-block code");
  if (!lit_.Build(all, numLit)) return DataError("bad literal/length code");
  if (!dist_.Build(all + numLit, numDist)) return DataError("bad distance code");
  return Status::Ok();
}

Status CDeflate64Source::ReadBlockHeader() {
  // Consumed phantom bits mean the previous block already read past the input.
  if (count_ < phantom_) return Status::Corrupt("Deflate64 stream truncated");
  uint32_t final = 0, type = 0;
  VX7Z_TRY(Bits(1, final));
  VX7Z_TRY(Bits(2, type));
  final_ = final != 0;
  switch (type) {
    case 0: {
      // A stored block starts on a byte boundary, so the bits left in the current byte are
      // dropped.
      Take(count_ & 7);
      uint32_t len = 0, nlen = 0;
      VX7Z_TRY(Bits(16, len));
      VX7Z_TRY(Bits(16, nlen));
      if (len != (~nlen & 0xFFFF)) return DataError("stored block length mismatch");
      storedLeft_ = len;
      phase_ = Phase::stored;
      return Status::Ok();
    }
    case 1: {
      uint8_t lengths[CDeflate64Code::kMaxSymbols + kDistanceCodes];
      // The fixed code has lengths 8, 9, 7 and 8 over literals 0-143, 144-255, 256-279 and
      // 280-287, and 5 for all 32 distances. Both codes are complete, so the results of Build are
      // not checked.
      std::memset(lengths, 8, 144);
      std::memset(lengths + 144, 9, 112);
      std::memset(lengths + 256, 7, 24);
      std::memset(lengths + 280, 8, 8);
      std::memset(lengths + 288, 5, kDistanceCodes);
      lit_.Build(lengths, 288);
      dist_.Build(lengths + 288, kDistanceCodes);
      phase_ = Phase::huffman;
      return Status::Ok();
    }
    case 2:
      VX7Z_TRY(ReadDynamicCodes());
      phase_ = Phase::huffman;
      return Status::Ok();
    default:
      return DataError("block type 3");
  }
}

// After the final block the stream ends at the next byte boundary, and so must the input.
Status CDeflate64Source::CheckEnd() {
  Take(count_ & 7);
  if (count_ < phantom_) return Status::Corrupt("Deflate64 stream truncated");
  // Real bits still buffered after the byte boundary are bytes that follow the stream.
  if (count_ > phantom_) return Status::Corrupt("data after the end of the Deflate64 stream");
  // One more byte is asked for only to learn whether the input goes on.
  if (in_.Avail() == 0) VX7Z_TRY(in_.Fill(1));
  if (in_.Avail() != 0) return Status::Corrupt("data after the end of the Deflate64 stream");
  phase_ = Phase::end;
  return Status::Ok();
}

Status CDeflate64Source::Read(uint8_t* out, size_t capacity, size_t& got) {
  got = 0;
  while (got < capacity && phase_ != Phase::end) {
    if (phase_ == Phase::blockHeader) {
      VX7Z_TRY(ReadBlockHeader());
    } else if (phase_ == Phase::stored) {
      // Stored bytes go through the bit buffer, because Need may already have loaded some of them
      // there.
      while (storedLeft_ > 0 && got < capacity) {
        uint32_t b = 0;
        VX7Z_TRY(Bits(8, b));
        Put(out, got, uint8_t(b));
        --storedLeft_;
      }
      if (storedLeft_ == 0) {
        if (final_) VX7Z_TRY(CheckEnd());
        else phase_ = Phase::blockHeader;
      }
    } else {
      while (matchLeft_ > 0 && got < capacity) {
        // Copying one byte at a time lets a match overlap its own output when the distance is
        // shorter than the length; matchLeft_ carries an unfinished match into the next call.
        Put(out, got, window_[(pos_ - matchDist_) & (kWindowSize - 1)]);
        --matchLeft_;
      }
      if (got >= capacity) break;
      // A literal/length code and its extra bits, then a distance code and its extra bits,
      // each pair at most 31 bits: one refill before each pair.
      if (count_ < 31) VX7Z_TRY(Need(31));
      unsigned sym = 0;
      const uint16_t entry = lit_.fast[bits_ & ((1u << CDeflate64Code::kFastBits) - 1)];
      if (entry) {
        Take(entry & 15);
        sym = entry >> 4;
      } else {
        VX7Z_TRY(Decode(lit_, sym));
      }
      if (sym < 256) {
        Put(out, got, uint8_t(sym));
        continue;
      }
      if (sym == kEndOfBlock) {
        if (final_) VX7Z_TRY(CheckEnd());
        else phase_ = Phase::blockHeader;
        continue;
      }
      // The fixed code has symbols 286 and 287, which have no length.
      if (sym - 257 >= kLengthCodes) return DataError("invalid length code");
      const uint32_t length = kLengthBase[sym - 257] + Take(kLengthExtra[sym - 257]);
      if (count_ < 29) VX7Z_TRY(Need(29));
      unsigned d = 0;
      VX7Z_TRY(Decode(dist_, d));
      if (d >= kDistanceCodes) return DataError("invalid distance code");
      const uint32_t distance = kDistanceBase[d] + Take(kDistanceExtra[d]);
      // pos_ counts the bytes decoded, so a larger distance would read window bytes never written.
      if (distance > pos_) return DataError("distance before the start of the data");
      matchLeft_ = length;
      matchDist_ = distance;
    }
  }
  // Bytes decoded from phantom zeros are still delivered before the truncation is reported.
  if (count_ < phantom_) return Status::Corrupt("Deflate64 stream truncated");
  return Status::Ok();
}

}  // namespace vx7z
