// The binary range decoder shared by LZMA and BCJ2: 11-bit probabilities, shift 5.
// Input is a raw pointer; the caller guarantees readable bytes (see CInBuffer::kPad)
// and checks afterwards how far the pointer went.
#pragma once

#include <cstdint>

namespace vx7z {

constexpr int kProbBits = 11;
constexpr uint32_t kProbInit = 1u << (kProbBits - 1);
constexpr int kProbMoveBits = 5;
constexpr uint32_t kRangeTop = 1u << 24;

struct CRangeDecoder {
  uint32_t range = 0xFFFFFFFF;
  uint32_t code = 0;
  const uint8_t* in = nullptr;

  // Reads the five init bytes; the first must be zero.
  bool Init(const uint8_t* p) {
    if (p[0] != 0) return false;
    code = uint32_t(p[1]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 8 | p[4];
    range = 0xFFFFFFFF;
    in = p + 5;
    return code != 0xFFFFFFFF;
  }

  void Normalize() {
    if (range < kRangeTop) {
      range <<= 8;
      code = (code << 8) | *in++;
    }
  }

  unsigned Bit(uint16_t& prob) {
    Normalize();
    uint32_t bound = (range >> kProbBits) * prob;
    if (code < bound) {
      range = bound;
      prob = uint16_t(prob + (((1u << kProbBits) - prob) >> kProbMoveBits));
      return 0;
    }
    range -= bound;
    code -= bound;
    prob = uint16_t(prob - (prob >> kProbMoveBits));
    return 1;
  }

  // The probability after decoding a bit; mask is all ones for a 1. Both moves in one
  // expression: p + ((2048 - p) >> 5) equals p - ((p - 2017) >> 5) with an arithmetic shift.
  static uint16_t Adapted(uint32_t p, uint32_t mask) {
    const int32_t toward = int32_t(~mask) & (int32_t((1u << kProbMoveBits) - 1) - int32_t(1u << kProbBits));
    return uint16_t(p - uint32_t((int32_t(p) + toward) >> kProbMoveBits));
  }

  // A decision without a branch on its outcome, given prob's value already loaded into p: for
  // bit trees, whose bits the CPU cannot predict, so selecting both results beats a mispredicted
  // jump, and the caller can load the next level's probabilities while this bit is decided.
  // With both of them given (p0 for a 0, p1 for a 1), p becomes the one the outcome picks.
  unsigned DecideBit(uint16_t& prob, uint32_t p) {
    uint32_t next = p;
    return DecideBit(prob, next, p, p);
  }
  unsigned DecideBit(uint16_t& prob, uint32_t& p, uint32_t p0, uint32_t p1) {
    Normalize();
    const uint32_t old = p;
    const uint32_t bound = (range >> kProbBits) * old;
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    // Conditional moves straight off the compare: the next bound waits on one move, not on a
    // mask built from the outcome, and the compiler would otherwise branch here.
    // Four registers at most (bound and p1 may stay in memory), so that 32-bit builds with a
    // frame pointer can still allocate them.
    uint32_t r = range, c = code, kept, picked = p0;
    bool below;
    __asm__("subl %[bound], %[r]\n\t"
            "movl %[c], %[kept]\n\t"
            "subl %[bound], %[c]\n\t"
            "cmovbl %[kept], %[c]\n\t"
            "cmovbl %[bound], %[r]\n\t"
            "cmovael %[p1], %[picked]"
            : [r] "+&r"(r), [c] "+&r"(c), [kept] "=&r"(kept), [picked] "+&r"(picked), "=@ccb"(below)
            : [bound] "rm"(bound), [p1] "rm"(p1));
    range = r;
    code = c;
    p = picked;
    const uint32_t bit = !below;
#else
    const uint32_t bit = code >= bound;
    const uint32_t mask = 0u - bit;
    range = (bound & ~mask) | ((range - bound) & mask);
    code -= bound & mask;
    p = Pick(p0, p1, bit);
#endif
    prob = Adapted(old, 0u - bit);
    return bit;
  }

  unsigned TreeBit(uint16_t& prob) { return DecideBit(prob, prob); }

  // a when bit is 0, b when it is 1, without a jump.
  static uint32_t Pick(uint32_t a, uint32_t b, uint32_t bit) { return a ^ ((a ^ b) & (0u - bit)); }

  // Bits with probability one half, most significant first.
  uint32_t Direct(unsigned count) {
    uint32_t result = 0;
    do {
      Normalize();
      range >>= 1;
      uint32_t t = (code - range) >> 31;  // 1 when code < range
      code -= range & (t - 1);
      result = (result << 1) | (1 - t);
    } while (--count);
    return result;
  }

  // Bit tree of `bits` (>= 1) levels, most significant bit first; returns the symbol. Both
  // children's probabilities are loaded before a node's bit is known (not below the last level,
  // which has no children in the array).
  unsigned Tree(uint16_t* probs, unsigned bits) {
    unsigned m = 1;
    uint32_t p = probs[1];
    for (unsigned i = 1; i < bits; ++i) {
      const uint32_t p0 = probs[2 * m], p1 = probs[2 * m + 1];
      m = 2 * m + DecideBit(probs[m], p, p0, p1);
    }
    m = 2 * m + DecideBit(probs[m], p);
    return m - (1u << bits);
  }

  // Bit tree read least significant bit first.
  unsigned ReverseTree(uint16_t* probs, unsigned bits) {
    unsigned m = 1, symbol = 0;
    for (unsigned i = 0; i < bits; ++i) {
      unsigned b = TreeBit(probs[m]);
      m = (m << 1) | b;
      symbol |= b << i;
    }
    return symbol;
  }
};

}  // namespace vx7z
