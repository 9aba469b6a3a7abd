#include "Bzip2Output.h"

#include <cstring>

namespace vx7z {
namespace {

// Eight tables: t[k][b] is the CRC of byte b followed by k zero bytes, so that eight bytes
// are folded in at once.
struct CrcTables {
  uint32_t t[8][256];
  CrcTables() {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i << 24;
      for (int k = 0; k < 8; ++k) c = (c << 1) ^ (0x04C11DB7u & (0u - (c >> 31)));
      t[0][i] = c;
    }
    for (unsigned k = 1; k < 8; ++k)
      for (unsigned i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] << 8) ^ t[0][t[k - 1][i] >> 24];
  }
};

const CrcTables& Tables() {
  static const CrcTables tables;
  return tables;
}

// Four equal bytes are followed by a count of further copies.
constexpr unsigned kRunBeforeCount = 4;

// A sorted entry: the byte in bits 0-7, its successor's position in bits 8-30, and a mark in
// bit 31 where a walk starts.
constexpr uint32_t kLinkMask = 0x7FFFFF;
constexpr uint32_t kWalkStart = 0x80000000;
static_assert(kBzip2MaxBlockSize <= kLinkMask, "a position must fit between the byte and the mark");
// Rounds (a byte of each walk) between two questions to the stop signal.
constexpr uint32_t kRoundsPerStopCheck = kStopCheckBytes / kBzip2Walks;

}  // namespace

uint32_t Bzip2CrcUpdate(uint32_t crc, const uint8_t* data, size_t size) {
  const auto& t = Tables().t;
  for (; size >= 8; size -= 8, data += 8) {
    const uint32_t a = crc ^ (uint32_t(data[0]) << 24 | uint32_t(data[1]) << 16 | uint32_t(data[2]) << 8 | data[3]);
    crc = t[7][a >> 24] ^ t[6][(a >> 16) & 0xFF] ^ t[5][(a >> 8) & 0xFF] ^ t[4][a & 0xFF] ^ t[3][data[4]] ^
          t[2][data[5]] ^ t[1][data[6]] ^ t[0][data[7]];
  }
  for (; size != 0; --size, ++data) crc = (crc << 8) ^ t[0][(crc >> 24) ^ *data];
  return crc;
}

Status CBzip2Output::Start(CBzip2Block& block, CStopSignal* stop) {
  // Each sorted position learns where the next byte of the original text sits: the byte at
  // position i is followed by the i-th occurrence of its value in sorted order.
  uint32_t next[256];
  uint32_t sum = 0;
  for (unsigned b = 0; b < 256; ++b) {
    next[b] = sum;
    sum += block.counts[b];
  }
  uint32_t* const sorted = block.Sorted();
  const uint32_t n = block.size;
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t b = uint8_t(sorted[i]);
    sorted[next[b]++] |= i << 8;
  }

  const uint32_t first = sorted[block.origPtr] >> 8;
  bool linked = false;
  VX7Z_TRY(WalkApart(sorted, n, first, block.Text(), stop, linked));
  if (!linked) VX7Z_TRY(WalkInOne(sorted, n, first, block.Text(), stop));
  span_ = 0;
  at_ = 0;
  repeat_ = 0;
  same_ = 0;
  crc_ = 0xFFFFFFFF;
  return Status::Ok();
}

// Following the links is one dependent load after another, each a likely cache miss. Walks
// from several positions at once keep as many misses in flight: the first from where the
// text begins, the others from positions spread over the block, each until it reaches a
// position where another began. Each walk writes into pieces of the text taken as they fill;
// the walks, put in the order in which they reach each other, make up the text. When they do
// not make up one chain of the block's size (damaged links: the block's bytes do not form one
// cycle), `linked` is false and the text is to be taken by a single walk, as a decoder that
// follows one chain reads it.
Status CBzip2Output::WalkApart(uint32_t* sorted, uint32_t size, uint32_t first, uint8_t* text, CStopSignal* stop,
                               bool& linked) {
  linked = false;
  struct Walk {
    uint32_t pos;        // the next position to take
    uint32_t length;     // bytes written
    uint8_t* out;        // where the next byte goes
    uint8_t* end;        // the end of the current piece
    uint32_t lastPiece;  // the current piece
    uint32_t firstPiece;
  };
  Walk walks[kBzip2Walks];
  uint32_t starts[kBzip2Walks];
  uint32_t nextPiece[kMaxSpans];
  const uint32_t pieces = Bzip2TextPieces(size);
  uint32_t used = 0;
  unsigned count = 0;
  for (unsigned k = 0; k < kBzip2Walks && k < size; ++k) {
    const uint32_t p = k == 0 ? first : uint32_t(uint64_t(size) * k / kBzip2Walks);
    if (sorted[p] & kWalkStart) continue;
    sorted[p] |= kWalkStart;
    starts[count] = p;
    Walk& w = walks[count++];
    // The start's own byte; the walk stops at the next marked position.
    w.out = text + size_t(used) * kBzip2TextPiece;
    w.end = w.out + kBzip2TextPiece;
    w.firstPiece = w.lastPiece = used++;
    *w.out++ = uint8_t(sorted[p]);
    w.length = 1;
    w.pos = (sorted[p] >> 8) & kLinkMask;
  }

  uint8_t active[kBzip2Walks];
  unsigned live = count;
  for (unsigned k = 0; k < count; ++k) active[k] = uint8_t(k);
  uint32_t reached[kBzip2Walks];  // where each walk stopped: another's start
  for (uint32_t round = 1; live != 0; ++round) {
    for (unsigned a = 0; a < live;) {
      Walk& w = walks[active[a]];
      const uint32_t e = sorted[w.pos];
      if (e & kWalkStart) {
        reached[active[a]] = w.pos;
        active[a] = active[--live];
        continue;
      }
      if (w.out == w.end) {
        if (used == pieces) return Status::Ok();  // longer than the block: not one chain
        nextPiece[w.lastPiece] = used;
        w.lastPiece = used;
        w.out = text + size_t(used) * kBzip2TextPiece;
        w.end = w.out + kBzip2TextPiece;
        ++used;
      }
      *w.out++ = uint8_t(e);
      ++w.length;
      w.pos = (e >> 8) & kLinkMask;
      ++a;
    }
    if (round % kRoundsPerStopCheck == 0 && stop && stop->Requested()) return Status::Cancelled();
  }

  // From the first walk on, each followed by the one it reached, back to the first.
  spans_ = 0;
  uint64_t total = 0;
  unsigned w = 0;
  for (unsigned taken = 0; taken < count; ++taken) {
    uint32_t left = walks[w].length;
    total += left;
    for (uint32_t piece = walks[w].firstPiece;; piece = nextPiece[piece]) {
      if (spans_ == kMaxSpans) return Status::Ok();
      const uint32_t part = left < kBzip2TextPiece ? left : kBzip2TextPiece;
      spanData_[spans_] = text + size_t(piece) * kBzip2TextPiece;
      spanSize_[spans_++] = part;
      left -= part;
      if (left == 0) break;
    }
    unsigned following = 0;
    while (following < count && starts[following] != reached[w]) ++following;
    if (following == count) return Status::Ok();
    w = following;
    if (w == 0) break;
  }
  linked = w == 0 && total == size;
  return Status::Ok();
}

Status CBzip2Output::WalkInOne(const uint32_t* sorted, uint32_t size, uint32_t first, uint8_t* text,
                               CStopSignal* stop) {
  uint32_t pos = first;
  for (uint32_t k = 0; k < size; ++k) {
    if (k % kStopCheckBytes == 0 && k != 0 && stop && stop->Requested()) return Status::Cancelled();
    const uint32_t e = sorted[pos];
    text[k] = uint8_t(e);
    pos = (e >> 8) & kLinkMask;
  }
  spanData_[0] = text;
  spanSize_[0] = size;
  spans_ = 1;
  return Status::Ok();
}

size_t CBzip2Output::Emit(uint8_t* out, size_t capacity) {
  // The state in locals: the output's byte stores may alias any member, which would otherwise
  // be read again from memory after each of them.
  uint32_t span = span_, at = at_, repeat = repeat_;
  const uint32_t spans = spans_;
  const uint8_t* data = span < spans ? spanData_[span] : nullptr;
  uint32_t size = span < spans ? spanSize_[span] : 0;
  unsigned same = same_;
  uint8_t last = last_;
  size_t n = 0;
  while (n < capacity) {
    if (repeat) {
      const size_t k = repeat < capacity - n ? repeat : capacity - n;
      std::memset(out + n, last, k);
      n += k;
      repeat -= uint32_t(k);
      continue;
    }
    if (at == size) {
      if (++span >= spans) {
        span = spans;
        at = 0;
        break;
      }
      data = spanData_[span];
      size = spanSize_[span];
      at = 0;
    }
    const uint8_t b = data[at++];
    if (same == kRunBeforeCount) {
      repeat = b;  // a count, not a byte of the text
      same = 0;
      continue;
    }
    same = (same != 0 && b == last) ? same + 1 : 1;
    last = b;
    out[n++] = b;
  }
  if (span < spans && at == size) {
    ++span;
    at = 0;
  }
  crc_ = Bzip2CrcUpdate(crc_, out, n);
  span_ = span;
  at_ = at;
  repeat_ = repeat;
  same_ = same;
  last_ = last;
  return n;
}

}  // namespace vx7z
