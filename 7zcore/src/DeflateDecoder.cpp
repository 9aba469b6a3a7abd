/*
 * Decodes a Deflate or Deflate64 stream into a large output buffer that Read hands to the caller
 * piece by piece. Read steps through phases (block header, stored bytes, Huffman symbols, end) and
 * decodes until the buffer holds kBufferSize bytes. Once the caller has taken them all, it slides
 * the last kHistory bytes back to the start so later matches can still reach them. Huffman blocks
 * use two-level tables that CDeflateCode::Build makes from per-variant symbol entries. FastLoop
 * decodes while 16 or more input bytes remain; SlowSymbol decodes the tail, where Need pads with
 * zero bits that it counts in phantom_ so truncation can be detected. A match cut short by the
 * buffer's end waits in matchLeft_ and matchDist_ and is finished on the next pass.
 */
#include "DeflateDecoder.h"

#include <cstring>
#include <new>
#include <string>

namespace vx7z {
namespace {

using Code = CDeflateCode;

constexpr unsigned kLengthCodes = 29;  // 257..285
constexpr unsigned kDistanceCodes = 32;
constexpr unsigned kCodeLengthCodes = 19;
// The most bits one literal/length code and its extra bits take, and a distance with its.
constexpr unsigned kLengthBits = Code::kMaxBits + 16;
constexpr unsigned kDistanceBits = Code::kMaxBits + 14;
// The fast loop reads the input 8 bytes at a time, at most twice per symbol.
constexpr size_t kFastInput = 16;

// Length symbol 257 + k means kLengthBase[k] plus kLengthExtra[k] extra bits; for example, symbol
// 266 (k = 9) has base 13 and 1 extra bit, giving 13 or 14.
const uint16_t kLengthBase[kLengthCodes] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                            31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
const uint8_t kLengthExtra[kLengthCodes] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                            2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// Distance codes 0..31; 30 and 31 (Deflate64 only) reach into the second half of its window.
const uint32_t kDistanceBase[kDistanceCodes] = {1,    2,    3,    4,    5,    7,     9,     13,    17,    25,   33,
                                                49,   65,   97,   129,  193,  257,   385,   513,   769,   1025, 1537,
                                                2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577, 32769, 49153};
// Distance code d covers kDistanceBase[d] up to base + 2^extra - 1; for example, code 31 covers
// 49153 to 49153 + 16383 = 65536, the whole Deflate64 window.
const uint8_t kDistanceExtra[kDistanceCodes] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,  6,
                                                7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14};
// The order in which a dynamic block lists the lengths of the code-length code.
const uint8_t kCodeLengthOrder[kCodeLengthCodes] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// What each symbol of the three alphabets means, per variant.
struct SymbolInfo {
  // Indexed [variant][symbol], with variant 0 for Deflate and 1 for Deflate64; the bit count is
  // left zero because Build ORs in each code's length.
  uint32_t literal[2][Code::kMaxSymbols];
  uint32_t distance[2][kDistanceCodes];
  // Code-length symbols 0..18 are kLiteral entries that carry the symbol itself, which
  // ReadDynamicCodes reads back with ValueOf.
  uint32_t codeLength[kCodeLengthCodes];

  SymbolInfo() {
    for (unsigned v = 0; v < 2; ++v) {
      const bool deflate64 = v == 1;
      for (unsigned s = 0; s < 256; ++s) literal[v][s] = Code::Entry(Code::kLiteral, 0, s);
      literal[v][256] = Code::Entry(Code::kEndOfBlock, 0, 0);
      for (unsigned k = 0; k < kLengthCodes; ++k)
        literal[v][257 + k] = Code::Entry(Code::kMatch, kLengthExtra[k], kLengthBase[k]);
      // Code 285: the length 258 in Deflate, 3 plus 16 extra bits in Deflate64.
      if (deflate64) literal[v][285] = Code::Entry(Code::kMatch, 16, 3);
      // Symbols 286 and 287 have lengths in the fixed code but decode to kInvalid.
      literal[v][286] = literal[v][287] = Code::Entry(Code::kInvalid, 0, 0);
      // In Deflate, distance codes 30 and 31 decode to kInvalid.
      for (unsigned d = 0; d < kDistanceCodes; ++d)
        distance[v][d] = d < 30 || deflate64 ? Code::Entry(Code::kMatch, kDistanceExtra[d], kDistanceBase[d])
                                             : Code::Entry(Code::kInvalid, 0, 0);
    }
    for (unsigned s = 0; s < kCodeLengthCodes; ++s) codeLength[s] = Code::Entry(Code::kLiteral, 0, s);
  }
};

const SymbolInfo& Symbols() {
  // Built once on first use; C++11 makes the initialization of a function-local static
  // thread-safe.
  static const SymbolInfo info;
  return info;
}

// Copies a match of `n` bytes from `dist` back; with a distance of 8 or more it copies 8 bytes
// at a time and may write up to 7 bytes past the end (the buffer has room for them).
inline void CopyMatch(uint8_t* dst, size_t dist, size_t n) {
  const uint8_t* src = dst - dist;
  // A distance of 8 or more means no 8-byte memcpy overlaps itself, and each chunk reads bytes
  // already written, so a repeating pattern comes out right; n is rounded up to a multiple of 8,
  // so n = 3 writes 8 bytes.
  if (dist >= 8) {
    uint8_t* const end = dst + n;
    do {
      std::memcpy(dst, src, 8);
      dst += 8;
      src += 8;
    } while (dst < end);
  } else if (dist == 1) {
    // A distance of 1 repeats the previous byte n times.
    std::memset(dst, *src, n);
  } else {
    // Distances 2..7 go byte by byte, so each byte read may be one just written.
    for (size_t i = 0; i < n; ++i) dst[i] = src[i];
  }
}

}  // namespace

bool CDeflateCode::Build(const uint8_t* lengths, unsigned n, const uint32_t* info, bool mustBeComplete) {
  uint16_t count[kMaxBits + 1] = {};
  for (unsigned i = 0; i < n; ++i) ++count[lengths[i]];
  // Length 0 marks an unused symbol; it must not count toward the code's space.
  count[0] = 0;
  // left counts the unused codes at each length; it doubles per level, less the codes used. With
  // lengths {1, 1, 2}, left is 0 after length 1 and -1 after length 2, which is over-subscribed.
  int left = 1;
  unsigned codes = 0, longest = 0;
  for (unsigned len = 1; len <= kMaxBits; ++len) {
    left = (left << 1) - count[len];
    if (left < 0) return false;
    codes += count[len];
    if (count[len]) longest = len;
  }
  // An incomplete code passes only when it has no codes at all, or a single one-bit code, and
  // mustBeComplete is false.
  if (left > 0 && (mustBeComplete || codes > 1 || (codes == 1 && count[1] != 1))) return false;

  const uint32_t invalid = Entry(kInvalid, 0, 0);
  // Every primary entry starts as kInvalid, so a prefix that no code uses decodes as invalid.
  for (unsigned i = 0; i < (1u << kPrimaryBits); ++i) table[i] = invalid;
  // Every subtable has the same size, 2^(longest - kPrimaryBits) entries, which covers any code
  // that is longer than the primary index.
  const unsigned subBits = longest > kPrimaryBits ? longest - kPrimaryBits : 0;
  unsigned nextSub = 1u << kPrimaryBits;
  // The first canonical code of each length; codes follow the symbol order within a length.
  uint32_t next[kMaxBits + 1] = {};
  // Canonical first codes: next[len] = (next[len-1] + count[len-1]) << 1. With counts of 1, 1 and
  // 2 at lengths 1, 2 and 3, they are 0, 2 and 6.
  for (unsigned len = 1, code = 0; len <= kMaxBits; ++len) {
    code = (code + count[len - 1]) << 1;
    next[len] = code;
  }
  for (unsigned sym = 0; sym < n; ++sym) {
    const unsigned len = lengths[sym];
    if (!len) continue;
    const uint32_t code = next[len]++;
    // The stream holds a code's first bit lowest: tables are indexed by the reversed code.
    uint32_t reversed = 0;
    for (unsigned b = 0; b < len; ++b) reversed |= ((code >> b) & 1) << (len - 1 - b);
    if (len <= kPrimaryBits) {
      // A short code fills every entry whose low len bits equal it, stepping by 2^len; a 3-bit
      // code fills 128 of the 1024 entries.
      for (uint32_t i = reversed; i < (1u << kPrimaryBits); i += 1u << len) table[i] = info[sym] | len;
      continue;
    }
    uint32_t& primary = table[reversed & ((1u << kPrimaryBits) - 1)];
    // The first long code with this 10-bit prefix claims a subtable. The primary entry records its
    // size in the extra field and its start in the value, and takes kPrimaryBits bits.
    if (KindOf(primary) != kSubtable) {
      if (nextSub + (1u << subBits) > kEntries) return false;
      for (unsigned i = 0; i < (1u << subBits); ++i) table[nextSub + i] = invalid;
      primary = Entry(kSubtable, subBits, nextSub) | kPrimaryBits;
      nextSub += 1u << subBits;
    }
    const unsigned rest = len - kPrimaryBits;
    uint32_t* const sub = table + ValueOf(primary);
    // The subtable is indexed by the bits after the prefix and filled with a step of 2^rest.
    // Lookup has already taken the prefix bits, so each entry takes only rest bits.
    for (uint32_t i = reversed >> kPrimaryBits; i < (1u << subBits); i += 1u << rest) sub[i] = info[sym] | rest;
  }
  return true;
}

CDeflateSource::CDeflateSource(IByteSource& input, EDeflateVariant variant)
    : in_(input, kInputSize), variant_(variant) {}

const char* CDeflateSource::Name() const { return variant_ == EDeflateVariant::deflate64 ? "Deflate64" : "Deflate"; }

Status CDeflateSource::Init() {
  // kCopySlack extra bytes absorb CopyMatch's rounding past the end of a match.
  buf_.reset(new (std::nothrow) uint8_t[kBufferSize + kCopySlack]);
  lit_.reset(new (std::nothrow) CDeflateCode);
  dist_.reset(new (std::nothrow) CDeflateCode);
  if (!buf_ || !lit_ || !dist_) return Status::MemoryLimit(std::string("cannot allocate the ") + Name() + " decoder");
  return Status::Ok();
}

Status CDeflateSource::DataError(const char* what) const {
  return Status::Corrupt(std::string(Name()) + " data error: " + what);
}

Status CDeflateSource::Need(unsigned n) {
  while (count_ < n) {
    // When Fill gives nothing, 8 zero bits stand in for a byte and are counted in phantom_.
    // Decoding near the end can go on, and count_ < phantom_ later shows that padding was
    // consumed.
    if (in_.Avail() == 0) {
      VX7Z_TRY(in_.Fill(in_.Capacity()));
      if (in_.Avail() == 0) {
        count_ += 8;
        phantom_ += 8;
        continue;
      }
    }
    const uint8_t* p = in_.Data();
    size_t avail = in_.Avail(), used = 0;
    // Bytes are loaded only while count_ < 56, so count_ stays at most 63 and nothing is shifted
    // out of bits_.
    while (count_ < 56 && used < avail) {
      bits_ |= uint64_t(p[used++]) << count_;
      count_ += 8;
    }
    in_.Skip(used);
  }
  return Status::Ok();
}

uint32_t CDeflateSource::Take(unsigned n) {
  // The mask is built in 64 bits, so n = 32 works.
  const uint32_t v = uint32_t(bits_ & ((uint64_t(1) << n) - 1));
  bits_ >>= n;
  count_ -= n;
  return v;
}

Status CDeflateSource::Bits(unsigned n, uint32_t& v) {
  VX7Z_TRY(Need(n));
  v = Take(n);
  return Status::Ok();
}

uint32_t CDeflateSource::Lookup(const CDeflateCode& code) {
  uint32_t e = code.table[bits_ & ((1u << Code::kPrimaryBits) - 1)];
  if (Code::KindOf(e) == Code::kSubtable) {
    Take(Code::kPrimaryBits);
    e = code.table[Code::ValueOf(e) + (bits_ & ((1u << Code::ExtraOf(e)) - 1))];
  }
  Take(Code::BitsOf(e));
  return e;
}

Status CDeflateSource::ReadDynamicCodes() {
  const bool deflate64 = variant_ == EDeflateVariant::deflate64;
  uint32_t hlit = 0, hdist = 0, hclen = 0;
  VX7Z_TRY(Bits(5, hlit));
  VX7Z_TRY(Bits(5, hdist));
  VX7Z_TRY(Bits(4, hclen));
  // hlit gives 257..288 literal lengths, hdist 1..32 distance lengths, hclen 4..19 code-length
  // lengths; lengths not listed stay 0.
  const unsigned numLit = hlit + 257, numDist = hdist + 1, numCodeLengths = hclen + 4;
  // Deflate's literal codes stop at 285 and its distance codes at 29.
  if (!deflate64 && (numLit > 286 || numDist > 30)) return DataError("too many length or distance symbols");
  uint8_t lengths[kCodeLengthCodes] = {};
  for (unsigned i = 0; i < numCodeLengths; ++i) {
    uint32_t v = 0;
    VX7Z_TRY(Bits(3, v));
    lengths[kCodeLengthOrder[i]] = uint8_t(v);
  }
  // The code-length code is decoded with the literal code's table, which is rebuilt below.
  const SymbolInfo& symbols = Symbols();
  if (!lit_->Build(lengths, kCodeLengthCodes, symbols.codeLength, true)) return DataError("bad code-length code");
  uint8_t all[Code::kMaxSymbols + kDistanceCodes] = {};
  const unsigned total = numLit + numDist;
  for (unsigned i = 0; i < total;) {
    VX7Z_TRY(Need(Code::kMaxBits));
    const uint32_t e = Lookup(*lit_);
    if (Code::KindOf(e) != Code::kLiteral) return DataError("invalid code-length code");
    const unsigned sym = Code::ValueOf(e);
    // Symbols 0..15 are lengths. Symbol 16 repeats the previous length 3..6 times, symbol 17
    // writes 3..10 zeros, and symbol 18 writes 11..138 zeros.
    if (sym < 16) {
      all[i++] = uint8_t(sym);
      continue;
    }
    uint32_t repeat = 0;
    uint8_t value = 0;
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
    // A run may cross from literal into distance lengths, but not past total: with total 260 and i
    // = 258, a run of 3 fails.
    if (repeat > total - i) return DataError("code lengths overflow");
    while (repeat--) all[i++] = value;
  }
  // Without a code for symbol 256, the block could never end.
  if (all[256] == 0) return DataError("no end-of-block code");
  const unsigned v = deflate64 ? 1 : 0;
  // mustBeComplete is false, so an empty or single one-bit distance code is accepted.
  if (!lit_->Build(all, numLit, symbols.literal[v], false)) return DataError("bad literal/length code");
  if (!dist_->Build(all + numLit, numDist, symbols.distance[v], false)) return DataError("bad distance code");
  return Status::Ok();
}

Status CDeflateSource::ReadBlockHeader() {
  // A block must not start from padding bits past the end of the input.
  if (count_ < phantom_) return Status::Corrupt(std::string(Name()) + " stream truncated");
  uint32_t final = 0, type = 0;
  VX7Z_TRY(Bits(1, final));
  VX7Z_TRY(Bits(2, type));
  final_ = final != 0;
  switch (type) {
    case 0: {
      // Bits are loaded in whole bytes, so count_ & 7 is the rest of the current byte; taking it
      // aligns the stream to a byte boundary.
      Take(count_ & 7);
      uint32_t len = 0, nlen = 0;
      VX7Z_TRY(Bits(16, len));
      VX7Z_TRY(Bits(16, nlen));
      // NLEN must be the one's complement of LEN; for example, LEN 5 needs NLEN 0xFFFA.
      if (len != (~nlen & 0xFFFF)) return DataError("stored block length mismatch");
      storedLeft_ = len;
      phase_ = Phase::stored;
      return Status::Ok();
    }
    case 1: {
      uint8_t lengths[Code::kMaxSymbols + kDistanceCodes];
      // The fixed code uses lengths 8 for symbols 0-143, 9 for 144-255, 7 for 256-279, 8 for
      // 280-287 and 5 for all 32 distances; both codes are complete, so Build accepts them.
      std::memset(lengths, 8, 144);
      std::memset(lengths + 144, 9, 112);
      std::memset(lengths + 256, 7, 24);
      std::memset(lengths + 280, 8, 8);
      std::memset(lengths + 288, 5, kDistanceCodes);
      const unsigned v = variant_ == EDeflateVariant::deflate64 ? 1 : 0;
      lit_->Build(lengths, Code::kMaxSymbols, Symbols().literal[v], true);
      dist_->Build(lengths + Code::kMaxSymbols, kDistanceCodes, Symbols().distance[v], true);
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

Status CDeflateSource::EndOfBlock() {
  if (final_) return CheckEnd();
  phase_ = Phase::blockHeader;
  return Status::Ok();
}

// After the final block the stream ends at the next byte boundary, and so must the input.
Status CDeflateSource::CheckEnd() {
  // Discards the padding up to the byte boundary.
  Take(count_ & 7);
  if (count_ < phantom_) return Status::Corrupt(std::string(Name()) + " stream truncated");
  const Status after = Status::Corrupt(std::string("data after the end of the ") + Name() + " stream");
  // More bits than padding means real input bytes are still buffered; for example, count_ 16 with
  // phantom_ 8 leaves one byte.
  if (count_ > phantom_) return after;
  // Asks for one more byte only to check that the input has ended.
  if (in_.Avail() == 0) VX7Z_TRY(in_.Fill(1));
  if (in_.Avail() != 0) return after;
  phase_ = Phase::end;
  return Status::Ok();
}

Status CDeflateSource::DecodeStored(size_t limit) {
  uint8_t* const buf = buf_.get();
  while (storedLeft_ > 0 && decoded_ < limit) {
    // After alignment count_ is a multiple of 8, so bytes that Need has already loaded are taken
    // first, in stream order.
    if (count_ >= 8) {  // whole bytes the bit buffer already holds come first
      buf[decoded_++] = uint8_t(Take(8));
      --storedLeft_;
      continue;
    }
    if (in_.Avail() == 0) VX7Z_TRY(in_.Fill(in_.Capacity()));
    if (in_.Avail() == 0) return Status::Corrupt(std::string(Name()) + " stream truncated");
    size_t n = in_.Avail();
    // The copy is bounded by the input at hand, the block's remaining length and the room before
    // limit.
    if (n > storedLeft_) n = storedLeft_;
    if (n > limit - decoded_) n = limit - decoded_;
    std::memcpy(buf + decoded_, in_.Data(), n);
    in_.Skip(n);
    decoded_ += n;
    storedLeft_ -= uint32_t(n);
    bits_ = 0;  // bytes taken past it: what it held beyond count_ (none) is stale
  }
  if (storedLeft_ == 0) return EndOfBlock();
  return Status::Ok();
}

void CDeflateSource::CopyPendingMatch(size_t limit) {
  // Copies what fits before limit; for example, 158 bytes left with room for 100 copies 100 and
  // keeps 58.
  size_t n = limit - decoded_;
  if (n > matchLeft_) n = matchLeft_;
  CopyMatch(buf_.get() + decoded_, matchDist_, n);
  decoded_ += n;
  matchLeft_ -= uint32_t(n);
}

// The hot loop: literals and matches while the input holds kFastInput bytes or more, with the
// bit buffer in registers and refilled 8 bytes at a time (little-endian loads).
CDeflateSource::Stop CDeflateSource::FastLoop(size_t limit) {
  const uint8_t* p = in_.Data();
  // pEnd keeps 16 bytes of margin: a refill at p <= pEnd advances p by at most 7, so even a second
  // refill loads within the input.
  const uint8_t* const pEnd = p + (in_.Avail() - kFastInput);
  uint8_t* const buf = buf_.get();
  uint8_t* dst = buf + decoded_;
  uint8_t* const dstEnd = buf + limit;
  const uint32_t* const lt = lit_->table;
  const uint32_t* const dt = dist_->table;
  constexpr uint32_t kMask = (1u << Code::kPrimaryBits) - 1;
  uint64_t bits = bits_;
  unsigned count = count_;
  Stop stop = Stop::output;
  // ORs in 8 bytes above the valid bits and advances p only past the bytes that fit whole. Bits
  // above count already equal the input's next bits or zero, so reloading them changes nothing.
  // With count 10, p moves 6 bytes and count becomes 58.
  auto refill = [&] {
    uint64_t v;
    std::memcpy(&v, p, 8);
    bits |= v << count;
    p += (63 - count) >> 3;
    count |= 56;
  };
  auto take = [&](unsigned n) {
    bits >>= n;
    count -= n;
  };
  while (dst < dstEnd) {
    if (p > pEnd) {
      stop = Stop::input;
      break;
    }
    refill();
    // A refill leaves at least 56 bits, enough for any code with its extra bits without calling
    // Need.
    uint32_t e = lt[bits & kMask];
    if (Code::KindOf(e) == Code::kSubtable) {
      take(Code::kPrimaryBits);
      e = lt[Code::ValueOf(e) + (bits & ((1u << Code::ExtraOf(e)) - 1))];
    }
    take(Code::BitsOf(e));
    if (Code::KindOf(e) == Code::kLiteral) {
      *dst++ = uint8_t(Code::ValueOf(e));
      continue;
    }
    if (Code::KindOf(e) != Code::kMatch) {
      stop = Code::KindOf(e) == Code::kEndOfBlock ? Stop::endOfBlock : Stop::badLiteral;
      break;
    }
    const unsigned lengthExtra = Code::ExtraOf(e);
    const uint32_t length = Code::ValueOf(e) + uint32_t(bits & ((uint64_t(1) << lengthExtra) - 1));
    take(lengthExtra);
    // A length code and its extra bits use at most 31 bits; a distance needs up to kDistanceBits,
    // so a second refill happens only when fewer remain.
    if (count < kDistanceBits) refill();
    e = dt[bits & kMask];
    if (Code::KindOf(e) == Code::kSubtable) {
      take(Code::kPrimaryBits);
      e = dt[Code::ValueOf(e) + (bits & ((1u << Code::ExtraOf(e)) - 1))];
    }
    take(Code::BitsOf(e));
    if (Code::KindOf(e) != Code::kMatch) {
      stop = Stop::badDistance;
      break;
    }
    const unsigned distanceExtra = Code::ExtraOf(e);
    const uint32_t dist = Code::ValueOf(e) + uint32_t(bits & ((uint64_t(1) << distanceExtra) - 1));
    take(distanceExtra);
    // Until the buffer first moves, it starts with the stream's first byte.
    if (dist > size_t(dst - buf)) {
      stop = Stop::farDistance;
      break;
    }
    const size_t room = size_t(dstEnd - dst);
    // A match longer than the room left is cut; for example, length 258 with 100 bytes of room
    // copies 100 and keeps 158 in matchLeft_.
    const size_t n = length < room ? length : room;
    CopyMatch(dst, dist, n);
    dst += n;
    if (n < length) {
      matchLeft_ = uint32_t(length - n);
      matchDist_ = dist;
    }
  }
  // Consumes only the bytes whose bits were counted into count.
  in_.Skip(size_t(p - in_.Data()));
  bits_ = bits;
  count_ = count;
  decoded_ = size_t(dst - buf);
  return stop;
}

// One literal or match near the end of the input, where zero bits may follow it.
Status CDeflateSource::SlowSymbol() {
  // Need may pad with zero bits here; Read and ReadBlockHeader detect whether that padding was
  // used.
  VX7Z_TRY(Need(Code::kMaxBits));
  uint32_t e = Lookup(*lit_);
  if (Code::KindOf(e) == Code::kLiteral) {
    buf_[decoded_++] = uint8_t(Code::ValueOf(e));
    return Status::Ok();
  }
  if (Code::KindOf(e) == Code::kEndOfBlock) return EndOfBlock();
  if (Code::KindOf(e) != Code::kMatch) return DataError("invalid literal/length code");
  uint32_t extra = 0;
  VX7Z_TRY(Bits(Code::ExtraOf(e), extra));
  const uint32_t length = Code::ValueOf(e) + extra;
  VX7Z_TRY(Need(Code::kMaxBits));
  e = Lookup(*dist_);
  if (Code::KindOf(e) != Code::kMatch) return DataError("invalid distance code");
  VX7Z_TRY(Bits(Code::ExtraOf(e), extra));
  const uint32_t dist = Code::ValueOf(e) + extra;
  if (dist > decoded_) return DataError("distance before the start of the data");
  // The match is copied by CopyPendingMatch on the next pass of DecodeHuffman.
  matchLeft_ = length;
  matchDist_ = dist;
  return Status::Ok();
}

Status CDeflateSource::DecodeHuffman(size_t limit) {
  static_assert(kLengthBits <= 56 && kDistanceBits <= 56 - kLengthBits + 56,
                "a refill leaves 56 bits or more: a length and its extra bits, then a distance after a second one");
  // Stops once limit is reached or once EndOfBlock changes the phase.
  while (decoded_ < limit && phase_ == Phase::huffman) {
    if (matchLeft_ > 0) {
      CopyPendingMatch(limit);
      continue;
    }
    // The input is refilled when it runs low; if it is still short of kFastInput bytes, one symbol
    // goes the slow way.
    if (in_.Avail() < kFastInput && !in_.SourceEnded()) VX7Z_TRY(in_.Fill(in_.Capacity()));
    if (in_.Avail() < kFastInput) {
      VX7Z_TRY(SlowSymbol());
      continue;
    }
    switch (FastLoop(limit)) {
      case Stop::input:
      case Stop::output:
        break;
      case Stop::endOfBlock:
        VX7Z_TRY(EndOfBlock());
        break;
      case Stop::badLiteral:
        return DataError("invalid literal/length code");
      case Stop::badDistance:
        return DataError("invalid distance code");
      case Stop::farDistance:
        return DataError("distance before the start of the data");
    }
  }
  return Status::Ok();
}

Status CDeflateSource::Read(uint8_t* out, size_t capacity, size_t& got) {
  got = 0;
  while (got < capacity) {
    // Bytes already decoded are handed out before any more decoding.
    if (delivered_ < decoded_) {
      size_t n = decoded_ - delivered_;
      if (n > capacity - got) n = capacity - got;
      std::memcpy(out + got, buf_.get() + delivered_, n);
      delivered_ += n;
      got += n;
      continue;
    }
    if (phase_ == Phase::end) break;
    // Everything was taken: the buffer's end moves back to its start, keeping the window.
    if (decoded_ == kBufferSize) {
      std::memmove(buf_.get(), buf_.get() + kBufferSize - kHistory, kHistory);
      decoded_ = delivered_ = kHistory;
    }
    switch (phase_) {
      case Phase::blockHeader:
        VX7Z_TRY(ReadBlockHeader());
        break;
      case Phase::stored:
        VX7Z_TRY(DecodeStored(kBufferSize));
        break;
      case Phase::huffman:
        VX7Z_TRY(DecodeHuffman(kBufferSize));
        break;
      case Phase::end:
        break;
    }
    // Any step that consumed padding bits means the input ended inside the stream.
    if (count_ < phantom_) return Status::Corrupt(std::string(Name()) + " stream truncated");
  }
  return Status::Ok();
}

}  // namespace vx7z
