/*
 * Decodes LZMA symbols into a ring window and wraps the decoder as a pull stream for 7z's LZMA
 * coder. CLzmaSource::Init checks the properties, sizes the window and resets the state. Read
 * primes the range decoder once, then repeatedly refills its input and lets Decode fill the window
 * up to its end or the wanted count. It copies the new bytes out before wrapping the window.
 * Decode keeps its state in locals for the loop and stores them back on every exit, so a call may
 * stop at any limit and resume later.
 */
#include "LzmaDecoder.h"

#include <algorithm>
#include <cstring>

namespace vx7z {

bool ParseLzmaPropsByte(uint8_t b, CLzmaProps& props) {
  // Example: 93 splits into lc 3, lp 0, pb 2; values from 225 up would give pb above 4.
  if (b >= 9 * 5 * 5) return false;
  props.lc = b % 9;
  b = uint8_t(b / 9);
  props.lp = b % 5;
  props.pb = b / 5;
  return true;
}

Status ParseLzmaProps(const uint8_t* data, size_t size, CLzmaProps& props) {
  if (size < 5) return Status::Corrupt("LZMA properties shorter than 5 bytes");
  if (!ParseLzmaPropsByte(data[0], props)) return Status::Corrupt("LZMA properties byte out of range");
  // The dictionary size is stored little-endian.
  props.dictSize = uint32_t(data[1]) | uint32_t(data[2]) << 8 | uint32_t(data[3]) << 16 | uint32_t(data[4]) << 24;
  return Status::Ok();
}

bool CLzmaDecoder::AllocWindow(size_t size) {
  // A zero size still gets a one-byte history, so the ring length is never zero.
  if (size == 0) size = 1;
  if (size > SIZE_MAX - 2 * kCopySlack) return false;
  dic_.reset(static_cast<uint8_t*>(std::calloc(size + 2 * kCopySlack, 1)));
  // When the allocation fails, both sizes become 0, so WindowSize reports no room.
  history_ = dic_ ? size : 0;
  bufSize_ = dic_ ? size + kCopySlack : 0;
  pos_ = 0;
  full_ = false;
  return dic_ != nullptr;
}

void CLzmaDecoder::SetProps(unsigned lc, unsigned lp, unsigned pb) {
  lc_ = lc;
  lpMask_ = (1u << lp) - 1;
  pbMask_ = (1u << pb) - 1;
}

void CLzmaDecoder::ResetDictionary() {
  pos_ = 0;
  full_ = false;
  // processed_ restarts with the dictionary, so the lp and pb position bits count from the reset.
  processed_ = 0;
}

void CLzmaDecoder::ResetState() {
  uint16_t* p = reinterpret_cast<uint16_t*>(probs_.get());
  // Probs holds only uint16_t arrays, so it is filled as one flat array.
  std::fill(p, p + sizeof(Probs) / sizeof(uint16_t), uint16_t(kProbInit));
  reps_[0] = reps_[1] = reps_[2] = reps_[3] = 0;
  state_ = 0;
  remainLen_ = 0;
}

void CLzmaDecoder::PutRaw(const uint8_t* data, size_t n) {
  // The caller keeps pos_ + n within the window; no wrap happens here.
  std::memcpy(dic_.get() + pos_, data, n);
  pos_ += n;
  processed_ += uint32_t(n);
}

namespace {

// Copies n bytes from s to d, at least kCopySlack bytes apart in the ring (d after s, or s
// after the wrap), so that no piece overlaps its source and each piece reads only bytes already
// in place. Whole pieces of kCopySlack bytes: up to kCopySlack - 1 bytes past d + n are
// overwritten with bytes that no distance reaches. Eight-byte pieces measured faster than
// sixteen: a wider load over bytes stored a moment ago waits for those stores to land.
inline void CopyPieces(uint8_t* d, const uint8_t* s, size_t n) {
  // Example: n = 10 copies two pieces, 16 bytes, 6 of them past d + n; the do loop copies at least
  // one piece.
  constexpr size_t kPiece = CLzmaDecoder::kCopySlack;
  size_t i = 0;
  do {
    std::memcpy(d + i, s + i, kPiece);
    i += kPiece;
  } while (i < n);
}

inline unsigned DecodeLen(CRangeDecoder& rc, uint16_t& choice, uint16_t& choice2, uint16_t* low,
                          uint16_t* mid, uint16_t* high) {
  // Lengths 0-7 come from low, 8-15 from mid and 16-271 from high; the caller adds 2.
  if (rc.Bit(choice) == 0) return rc.Tree(low, 3);
  if (rc.Bit(choice2) == 0) return 8 + rc.Tree(mid, 3);
  return 16 + rc.Tree(high, 8);
}

}  // namespace

CLzmaDecoder::Stop CLzmaDecoder::Decode(CRangeDecoder& rcRef, const uint8_t* inLimit, size_t dicLimit) {
  uint8_t* const dic = dic_.get();
  const size_t bufSize = bufSize_;
  const size_t history = history_;
  size_t pos = pos_;
  bool full = full_;

  // A match cut short by the previous call's limit continues first.
  if (remainLen_ && pos < dicLimit) {
    size_t n = std::min<size_t>(remainLen_, dicLimit - pos);
    size_t dist = reps_[0] + 1;
    size_t src = pos >= dist ? pos - dist : pos + bufSize - dist;
    for (size_t i = 0; i < n; ++i) {
      dic[pos++] = dic[src];
      if (++src == bufSize) src = 0;
    }
    remainLen_ -= uint32_t(n);
    processed_ += uint32_t(n);
  }

  // The range decoder and the state are copied into locals for the loop and stored back after it.
  CRangeDecoder rc = rcRef;
  Probs& pr = *probs_;
  uint32_t rep0 = reps_[0], rep1 = reps_[1], rep2 = reps_[2], rep3 = reps_[3];
  unsigned state = state_;
  uint32_t processed = processed_;
  uint32_t remainLen = remainLen_;
  const unsigned lc = lc_, lpMask = lpMask_, pbMask = pbMask_;
  Stop stop = Stop::limit;

  while (remainLen == 0) {
    if (pos >= dicLimit) { stop = Stop::limit; break; }
    // rc.in may pass inLimit by up to one symbol's input, which the caller keeps readable.
    if (rc.in > inLimit) { stop = Stop::input; break; }
    const unsigned posState = processed & pbMask;

    if (rc.Bit(pr.isMatch[state][posState]) == 0) {
      // At position 0 the previous byte is the ring's last one once the window has wrapped, and 0
      // before any data.
      unsigned prevByte = pos ? dic[pos - 1] : (full ? dic[bufSize - 1] : 0);
      // Example: lc 3, lp 0 and previous byte 0xA5 select table 0xA5 >> 5 = 5, at offset 5 *
      // 0x300.
      uint16_t* probs = pr.literal + 0x300 * (((processed & lpMask) << lc) + (prevByte >> (8 - lc)));
      unsigned symbol = 1;
      if (state >= 7) {
        // Matched literal: while the bits agree with the byte at rep0, the probabilities at
        // 0x100 + 0x100 * (that byte's bit) are used. Usually the bits part somewhere (a byte
        // equal to the match byte would have been a short rep), once, so the branch out costs
        // one mispredicted jump per literal, less than carrying both paths through every level.
        size_t src = pos > rep0 ? pos - rep0 - 1 : pos + bufSize - rep0 - 1;
        unsigned match = dic[src];
        uint32_t p = probs[0x100 + ((match & 0x80) << 1) + 1];
        bool parted = false;
        do {
          const unsigned matchBit = (match >> 7) & 1;
          match <<= 1;
          const uint16_t* next = probs + 0x100 + ((match & 0x80) << 1) + 2 * symbol;
          const uint32_t p0 = next[0], p1 = next[1];
          const unsigned bit = rc.DecideBit(probs[0x100 + (matchBit << 8) + symbol], p, p0, p1);
          symbol = 2 * symbol + bit;
          if (bit != matchBit) {
            parted = true;
            break;
          }
        } while (symbol < 0x80);
        if (!parted) {
          const unsigned matchBit = (match >> 7) & 1;
          symbol = 2 * symbol + rc.DecideBit(probs[0x100 + (matchBit << 8) + symbol], p);
        }
      }
      // A matched literal that never parted already holds all 8 bits (symbol 0x100 or more) and
      // skips this.
      if (symbol < 0x100) {
        // Plain bits, or the rest after the match byte parted: each level with both
        // children's probabilities loaded ahead, then the last one.
        uint32_t p = probs[symbol];
        while (symbol < 0x80) {
          const uint32_t p0 = probs[2 * symbol], p1 = probs[2 * symbol + 1];
          symbol = 2 * symbol + rc.DecideBit(probs[symbol], p, p0, p1);
        }
        symbol = 2 * symbol + rc.DecideBit(probs[symbol], p);
      }
      // The leading 1 of the tree index sits in bit 8 and is dropped by the cast.
      dic[pos++] = uint8_t(symbol);
      ++processed;
      // State after a literal: 0-3 become 0, 4-9 drop by 3, and 10-11 drop by 6.
      state = state < 4 ? 0 : (state < 10 ? state - 3 : state - 6);
      continue;
    }

    unsigned len;
    if (rc.Bit(pr.isRep[state]) == 0) {
      len = DecodeLen(rc, pr.len.choice, pr.len.choice2, pr.len.low[posState], pr.len.mid[posState], pr.len.high);
      // State after a match: 7 when the previous state was below 7, else 10.
      state = state < 7 ? 7 : 10;
      // Lengths of 3 or more share the last distance-slot table.
      unsigned slot = rc.Tree(pr.posSlot[len < 3 ? len : 3], 6);
      uint32_t dist;
      if (slot < 4) {
        dist = slot;
      } else {
        // Example: slot 9 gives direct 3 and base (2|1) << 3 = 24, then 3 reverse-tree bits, for
        // distances 24-31.
        unsigned direct = (slot >> 1) - 1;
        dist = (2 | (slot & 1)) << direct;
        if (slot < 14) {
          dist += rc.ReverseTree(pr.posSpecial + dist - slot - 1, direct);
        } else {
          // From slot 14 up, the middle bits come directly and the lowest four from the align
          // tree.
          dist += rc.Direct(direct - 4) << 4;
          dist += rc.ReverseTree(pr.align, 4);
          // A distance of all ones is LZMA's end marker.
          if (dist == 0xFFFFFFFF) { stop = Stop::endMarker; break; }
        }
      }
      rep3 = rep2;
      rep2 = rep1;
      rep1 = rep0;
      rep0 = dist;
    } else {
      if (rc.Bit(pr.isRepG0[state]) == 0) {
        if (rc.Bit(pr.isRep0Long[state][posState]) == 0) {
          // Short rep: one byte from the last distance.
          if (rep0 >= history || (!full && rep0 >= pos)) { stop = Stop::error; break; }
          size_t src = pos > rep0 ? pos - rep0 - 1 : pos + bufSize - rep0 - 1;
          dic[pos] = dic[src];
          ++pos;
          ++processed;
          // State after a short rep: 9 after a literal state, else 11.
          state = state < 7 ? 9 : 11;
          continue;
        }
      } else {
        // Taking rep1, rep2 or rep3 moves it to the front and shifts the distances before it down
        // one place.
        uint32_t dist;
        if (rc.Bit(pr.isRepG1[state]) == 0) {
          dist = rep1;
        } else {
          if (rc.Bit(pr.isRepG2[state]) == 0) {
            dist = rep2;
          } else {
            dist = rep3;
            rep3 = rep2;
          }
          rep2 = rep1;
        }
        rep1 = rep0;
        rep0 = dist;
      }
      len = DecodeLen(rc, pr.repLen.choice, pr.repLen.choice2, pr.repLen.low[posState], pr.repLen.mid[posState],
                      pr.repLen.high);
      // State after a rep match: 8 after a literal state, else 11.
      state = state < 7 ? 8 : 11;
    }

    // Copy the match of len + 2 bytes from distance rep0 + 1.
    if (rep0 >= history || (!full && rep0 >= pos)) { stop = Stop::error; break; }
    // Example: a decoded length of 0 copies 2 bytes; if dicLimit leaves room for 1, remainLen
    // keeps 1 for the next call.
    len += 2;
    size_t room = dicLimit - pos;
    size_t n = len < room ? len : room;
    remainLen = uint32_t(len - n);
    size_t src = pos > rep0 ? pos - rep0 - 1 : pos + bufSize - rep0 - 1;
    uint8_t* d = dic + pos;
    // A copy that stays inside the ring picks a path by distance: pieces when each piece's source
    // is already written, memset for a one-byte repeat, and byte by byte otherwise. A copy that
    // crosses the ring end goes byte by byte with a wrap.
    if (src + n <= bufSize) {
      const uint8_t* s = dic + src;
      const size_t dist = size_t(rep0) + 1;
      if (dist >= kCopySlack) {
        CopyPieces(d, s, n);
      } else if (dist == 1) {
        std::memset(d, *s, n);
      } else {
        for (size_t i = 0; i < n; ++i) d[i] = s[i];
      }
    } else {
      for (size_t i = 0; i < n; ++i) {
        d[i] = dic[src];
        if (++src == bufSize) src = 0;
      }
    }
    pos += n;
    processed += uint32_t(n);
  }

  // Every exit path passes here, so a stop by limit, input, marker or error leaves resumable
  // state.
  rcRef = rc;
  reps_[0] = rep0;
  reps_[1] = rep1;
  reps_[2] = rep2;
  reps_[3] = rep3;
  state_ = state;
  processed_ = processed;
  remainLen_ = remainLen;
  pos_ = pos;
  full_ = full;
  return stop;
}

Status CLzmaSource::Init() {
  // An lc + lp above 4 would index past the literal table, which is sized for 0x300 << 4 entries.
  if (props_.lc > 8 || props_.lp > 4 || props_.pb > 4) return Status::Corrupt("LZMA properties out of range");
  if (props_.lc + props_.lp > 4) return Status::Unsupported("LZMA with lc + lp > 4");
  // Example: a 64 MiB dictionary with 10 KiB unpacked allocates 10 KiB, and 1 KiB unpacked still
  // gets 4096 bytes.
  size_t window = static_cast<size_t>(std::min<uint64_t>(props_.dictSize, remaining_));
  if (window < 4096) window = 4096;
  if (!dec_.AllocWindow(window)) return Status::MemoryLimit("cannot allocate the LZMA dictionary");
  dec_.SetProps(props_.lc, props_.lp, props_.pb);
  dec_.ResetDictionary();
  dec_.ResetState();
  return Status::Ok();
}

Status CLzmaSource::Read(uint8_t* buffer, size_t capacity, size_t& got) {
  got = 0;
  if (!started_) {
    // The range decoder takes 5 init bytes before the first symbol.
    VX7Z_TRY(in_.Fill(5));
    if (in_.Avail() < 5) return Status::Corrupt("LZMA stream truncated");
    if (!rc_.Init(in_.Data())) return Status::Corrupt("LZMA stream has a bad first byte");
    in_.Skip(5);
    started_ = true;
  }
  while (got == 0 && remaining_ > 0 && capacity > 0) {
    VX7Z_TRY(in_.Fill(kLzmaMaxSymbolBytes));
    const uint8_t* data = in_.Data();
    size_t avail = in_.Avail();
    bool ended = in_.SourceEnded();
    // Until the source ends, decoding stops one maximal symbol short of the buffered end. After it
    // ends, the buffer's padding covers the last symbol's reads.
    const uint8_t* inLimit = ended ? data + avail : data + (avail - kLzmaMaxSymbolBytes);
    size_t start = dec_.Pos();
    size_t want = static_cast<size_t>(std::min<uint64_t>(remaining_, capacity));
    // dicLimit stops at the ring end so the new bytes form one contiguous range; WrapIfAtEnd then
    // restarts the next call at 0.
    size_t dicLimit = start + std::min(want, dec_.WindowSize() - start);
    rc_.in = data;
    CLzmaDecoder::Stop stop = dec_.Decode(rc_, inLimit, dicLimit);
    size_t consumed = size_t(rc_.in - data);
    // Consuming more than avail means symbols read into the padding, so the input ended
    // mid-symbol.
    if (consumed > avail) return Status::Corrupt("LZMA stream truncated");
    in_.Skip(consumed);
    if (stop == CLzmaDecoder::Stop::error) return Status::Corrupt("LZMA distance beyond the decoded data");
    size_t n = dec_.Pos() - start;
    // The bytes are copied out before WrapIfAtEnd, which may reset the position.
    std::memcpy(buffer, dec_.Window() + start, n);
    dec_.WrapIfAtEnd();
    got = n;
    remaining_ -= n;
    if (stop == CLzmaDecoder::Stop::endMarker) {
      if (remaining_ != 0) return Status::Corrupt("LZMA end marker before the declared size");
      break;
    }
    // No output with the source exhausted and the input limit hit means the stream ended early;
    // otherwise the loop refills and tries again.
    if (n == 0 && ended && stop == CLzmaDecoder::Stop::input) return Status::Corrupt("LZMA stream truncated");
  }
  return Status::Ok();
}

}  // namespace vx7z
