/*
 * Implements the PPMd var. H model that predicts each byte from the contexts of preceding bytes.
 * DecodeSymbol tries minContext_ first, then escapes down the suffix chain, masking symbols
 * already ruled out, until a symbol is found. The matching Update routine then adjusts frequencies
 * and calls NextContext or UpdateModel. UpdateModel adds the symbol to every context it escaped
 * from and builds successor contexts. Successor offsets at or below the text end are text
 * positions, and those above are contexts. Every allocation failure, and any text reaching the
 * units, calls RestartModel at the same point the encoder does.
 */
#include "PpmdModel.h"

#include <cstring>

namespace vx7z {
namespace {

constexpr unsigned kMaxFreq = 124;     // a frequency above this rescales its context
constexpr unsigned kIntBits = 7;
constexpr unsigned kPeriodBits = 7;
constexpr unsigned kBinScaleBits = kIntBits + kPeriodBits;
// 1 << 14 = 16384; binary probabilities live in 0..16383.
constexpr uint32_t kBinScale = 1u << kBinScaleBits;  // total of a binary context's probability

const uint16_t kInitBinEsc[8] = {0x3CDD, 0x1F3F, 0x59BF, 0x48F3, 0x64A1, 0x5ABC, 0x6632, 0x6051};
const uint8_t kExpEscape[16] = {25, 14, 9, 7, 5, 5, 4, 4, 4, 3, 3, 3, 2, 2, 2, 2};

// The mean a binary probability moves by.
inline unsigned BinMean(unsigned prob) { return (prob + (1u << (kPeriodBits - 2))) >> kPeriodBits; }

inline void SwapStates(CPpmdState* a, CPpmdState* b) {
  CPpmdState t = *a;
  *a = *b;
  *b = t;
}

// All ones for a symbol not yet ruled out (its charMask byte 0xFF), zero for a masked one.
inline uint32_t OpenMask(const uint8_t* charMask, uint8_t symbol) {
  // Sign extension turns 0xFF into 0xFFFFFFFF and 0 into 0, so masked frequencies are added as
  // zero.
  return uint32_t(int32_t(int8_t(charMask[symbol])));
}

// A SEE context learns faster at first: its period doubles until it reaches kPeriodBits.
inline void UpdateSee(CPpmdSee* see) {
  // Starting at shift 3 and count 4, the count runs out after 4, then 24, 48, 96 and 192 steps.
  // Doubling summ as the shift grows keeps summ >> shift, the escape estimate, unchanged.
  if (see->shift < kPeriodBits && --see->count == 0) {
    see->summ = uint16_t(see->summ << 1);
    see->count = uint8_t(3 << see->shift++);
  }
}

}  // namespace

CPpmdModel::CPpmdModel() {
  // The index is the suffix's symbol count minus one: 1 symbol maps to 0, 2 to 2, 3..11 to 4 and
  // 12 or more to 6.
  ns2BsIndex_[0] = 0 << 1;
  ns2BsIndex_[1] = 1 << 1;
  std::memset(ns2BsIndex_ + 2, 2 << 1, 9);
  std::memset(ns2BsIndex_ + 11, 3 << 1, 256 - 11);
  unsigned i = 0;
  for (; i < 3; ++i) ns2Index_[i] = uint8_t(i);
  // Beyond 0, 1 and 2 the values come in runs of growing length: 3 once, 4 twice, 5 three times,
  // and so on.
  for (unsigned m = i, k = 1; i < 256; ++i) {
    ns2Index_[i] = uint8_t(m);
    if (--k == 0) k = (++m) - 2;
  }
  // Symbols from 0x40 up get 8, which shifts the binary and SEE indexes by one block.
  std::memset(hb2Flag_, 0, 0x40);
  std::memset(hb2Flag_ + 0x40, 8, 0x100 - 0x40);
  // With shift already at kPeriodBits, UpdateSee leaves this context alone.
  dummySee_.shift = kPeriodBits;  // never adapts
  dummySee_.summ = 0;
  dummySee_.count = 64;
}

// Runs at Init and on every allocation failure, discarding all contexts and text.
void CPpmdModel::RestartModel() {
  alloc_.Restart();
  orderFall_ = maxOrder_;
  // For example, order 6 starts the run length at -7; while it stays negative, the binary contexts
  // use the upper 32 columns of binSumm_.
  runLength_ = initRunLength_ = -int32_t(maxOrder_ < 12 ? maxOrder_ : 12) - 1;
  prevSuccess_ = 0;

  // The order-0 context with every symbol once.
  minContext_ = maxContext_ = static_cast<CPpmdContext*>(alloc_.AllocContext());
  minContext_->suffix = 0;
  minContext_->numStats = 256;
  minContext_->summFreq = 256 + 1;
  // These are the 128 units of the last list, holding 256 states at two per unit, as (numStats +
  // 1) >> 1 elsewhere assumes.
  foundState_ = static_cast<CPpmdState*>(alloc_.AllocUnits(kPpmdIndexes - 1));
  minContext_->stats = alloc_.Offset(foundState_);
  for (unsigned i = 0; i < 256; ++i) {
    CPpmdState* s = &foundState_[i];
    s->symbol = uint8_t(i);
    s->freq = 1;
    SetSuccessor(s, 0);
  }

  // Row i is for frequency i + 1. Column k and columns k + 8, k + 16 ... k + 56 start equal.
  for (unsigned i = 0; i < 128; ++i)
    for (unsigned k = 0; k < 8; ++k) {
      const uint16_t v = uint16_t(kBinScale - kInitBinEsc[k] / (i + 2));
      for (unsigned m = 0; m < 64; m += 8) binSumm_[i][k + m] = v;
    }
  for (unsigned i = 0; i < 25; ++i)
    for (unsigned k = 0; k < 16; ++k) {
      CPpmdSee* s = &see_[i][k];
      s->shift = kPeriodBits - 4;
      // Each SEE context first yields an escape estimate of summ >> 3 = 5i + 10: 10 for row 0.
      s->summ = uint16_t((5 * i + 10) << s->shift);
      s->count = 4;
    }
}

void CPpmdModel::Init(unsigned maxOrder) {
  maxOrder_ = maxOrder;
  RestartModel();
}

// Walks up the suffixes collecting states that point at the same text position, then builds
// one-state contexts for them from the shortest up. It returns the longest context, or null when
// allocation fails. With skip set, foundState_ itself gets no new context; the caller links it.
CPpmdContext* CPpmdModel::CreateSuccessors(bool skip) {
  CPpmdContext* c = minContext_;
  const uint32_t upBranch = Successor(foundState_);
  CPpmdState* ps[kMaxOrder];
  unsigned numPs = 0;
  if (!skip) ps[numPs++] = foundState_;

  // Up through the suffixes while they lead to the same text position.
  while (c->suffix) {
    c = Suffix(c);
    CPpmdState* s;
    if (c->numStats != 1) {
      for (s = Stats(c); s->symbol != foundState_->symbol; ++s) {
      }
    } else {
      s = OneState(c);
    }
    const uint32_t successor = Successor(s);
    if (successor != upBranch) {
      c = Ctx(successor);
      // With nothing collected, the existing context is the answer.
      if (numPs == 0) return c;
      break;
    }
    ps[numPs++] = s;
  }
  if (numPs == 0) return c;

  // The new contexts all start with the symbol that followed in the text.
  CPpmdState up;
  // upBranch is a text offset: the symbol stored there followed this context, and the next
  // position becomes the new states' successor.
  up.symbol = *alloc_.Ptr(upBranch);
  SetSuccessor(&up, upBranch + 1);
  if (c->numStats == 1) {
    up.freq = OneState(c)->freq;
  } else {
    CPpmdState* s;
    for (s = Stats(c); s->symbol != up.symbol; ++s) {
    }
    // The new state's frequency follows the symbol's share in c. For example, freq 5, summFreq 20
    // and 4 symbols give cf 4 and s0 12; since 2·4 ≤ 12, f = (20 > 12) = 1 and up.freq is 2.
    const uint32_t cf = s->freq - 1u;
    const uint32_t s0 = c->summFreq - c->numStats - cf;
    uint32_t f;
    if (2 * cf <= s0) f = 5 * cf > s0;
    else f = s0 ? (2 * cf + 3 * s0 - 1) / (2 * s0) : 0;  // a zero s0 is out of reach of real models
    up.freq = uint8_t(1 + f);
  }

  do {
    CPpmdContext* c1 = static_cast<CPpmdContext*>(alloc_.AllocContext());
    if (!c1) return nullptr;
    c1->numStats = 1;
    *OneState(c1) = up;
    c1->suffix = alloc_.Offset(c);
    SetSuccessor(ps[--numPs], alloc_.Offset(c1));
    c = c1;
  } while (numPs != 0);
  return c;
}

void CPpmdModel::UpdateModel() {
  uint32_t fSuccessor = Successor(foundState_);

  // The symbol gains in the next shorter context too.
  if (foundState_->freq < kMaxFreq / 4 && minContext_->suffix != 0) {
    CPpmdContext* c = Suffix(minContext_);
    if (c->numStats == 1) {
      CPpmdState* s = OneState(c);
      if (s->freq < 32) ++s->freq;
    } else {
      CPpmdState* s = Stats(c);
      if (s->symbol != foundState_->symbol) {
        do {
          ++s;
        } while (s->symbol != foundState_->symbol);
        // Moves the symbol one place forward when it catches up, keeping the list roughly sorted.
        if (s[0].freq >= s[-1].freq) {
          SwapStates(&s[0], &s[-1]);
          --s;
        }
      }
      if (s->freq < kMaxFreq - 9) {
        s->freq += 2;
        c->summFreq += 2;
      }
    }
  }

  // At the top order nothing is appended to the text; the successor context is made directly.
  if (orderFall_ == 0) {
    minContext_ = maxContext_ = CreateSuccessors(true);
    if (!minContext_) {
      RestartModel();
      return;
    }
    SetSuccessor(foundState_, alloc_.Offset(minContext_));
    return;
  }

  *alloc_.text++ = foundState_->symbol;
  uint32_t successor = alloc_.Offset(alloc_.text);
  // Text and units share the block, so meeting them restarts the model.
  if (alloc_.text >= alloc_.unitsStart) {
    RestartModel();
    return;
  }

  if (fSuccessor) {
    // A successor at or below the text's end is a text position: its context is made now.
    if (fSuccessor <= successor) {
      CPpmdContext* cs = CreateSuccessors(false);
      if (!cs) {
        RestartModel();
        return;
      }
      fSuccessor = alloc_.Offset(cs);
    }
    // When orderFall_ reaches zero, the successor is the context itself. The byte just appended is
    // taken back unless maxContext_ is minContext_.
    if (--orderFall_ == 0) {
      successor = fSuccessor;
      alloc_.text -= (maxContext_ != minContext_);
    }
  } else {
    // First sight of this symbol here: its successor is the text position just written, and the
    // next context stays minContext_.
    SetSuccessor(foundState_, successor);
    fSuccessor = alloc_.Offset(minContext_);
  }

  // Every longer context that escaped down to minContext_ learns the symbol.
  const unsigned ns = minContext_->numStats;
  const uint32_t s0 = minContext_->summFreq - ns - (foundState_->freq - 1u);
  for (CPpmdContext* c = maxContext_; c != minContext_; c = Suffix(c)) {
    const unsigned ns1 = c->numStats;
    if (ns1 != 1) {
      // States sit two per unit, so a list needs another unit only at an even count: 4 states fit
      // in 2 units, and a fifth needs 3.
      if ((ns1 & 1) == 0) {
        void* p = alloc_.ExpandUnits(Stats(c), ns1 >> 1);
        if (!p) {
          RestartModel();
          return;
        }
        c->stats = alloc_.Offset(p);
      }
      // summFreq grows by 1 when this context has under half of minContext_'s symbols, and by 2
      // more when it has at most a quarter and summFreq ≤ 8·ns1.
      c->summFreq = uint16_t(c->summFreq + (2 * ns1 < ns) + 2 * ((4 * ns1 <= ns) & (c->summFreq <= 8 * ns1)));
    } else {
      CPpmdState* s = static_cast<CPpmdState*>(alloc_.AllocUnits(0));
      if (!s) {
        RestartModel();
        return;
      }
      *s = *OneState(c);
      c->stats = alloc_.Offset(s);
      // Doubled below 30, otherwise set to 120.
      if (s->freq < kMaxFreq / 4 - 1) s->freq = uint8_t(s->freq << 1);
      else s->freq = kMaxFreq - 4;
      c->summFreq = uint16_t(s->freq + initEsc_ + (ns > 3));
    }
    // For example, found freq 2, summFreq 10 and s0 20 give cf 64 and sf 30. Since 64 < 180, cf =
    // 1 + 1 + 0 = 2 and summFreq grows by 3.
    uint32_t cf = 2 * uint32_t(foundState_->freq) * (c->summFreq + 6u);
    const uint32_t sf = s0 + c->summFreq;
    if (cf < 6 * sf) {
      cf = 1 + (cf > sf) + (cf >= 4 * sf);
      c->summFreq += 3;
    } else {
      cf = 4 + (cf >= 9 * sf) + (cf >= 12 * sf) + (cf >= 15 * sf);
      c->summFreq = uint16_t(c->summFreq + cf);
    }
    CPpmdState* s = Stats(c) + ns1;
    SetSuccessor(s, successor);
    s->symbol = foundState_->symbol;
    s->freq = uint8_t(cf);
    c->numStats = uint16_t(ns1 + 1);
  }
  maxContext_ = minContext_ = Ctx(fSuccessor);
}

// Moves the found symbol to the front, halves all frequencies while keeping them sorted, drops the
// zeros, and sets summFreq to the new sum plus half the escape share rounded up.
void CPpmdModel::Rescale() {
  CPpmdState* stats = Stats(minContext_);
  CPpmdState* s = foundState_;
  // The found symbol moves to the front.
  {
    CPpmdState tmp = *s;
    for (; s != stats; --s) s[0] = s[-1];
    *s = tmp;
  }
  // Subtracting every later frequency from this leaves the escape share.
  uint32_t escFreq = minContext_->summFreq - s->freq;
  s->freq += 4;
  // With adder 1, a frequency of at least 1 halves to at least 1, so zeros can appear only when
  // orderFall_ is 0.
  const unsigned adder = orderFall_ != 0;
  s->freq = uint8_t((s->freq + adder) >> 1);
  uint32_t sumFreq = s->freq;

  // Halve every frequency, keeping the list sorted by frequency.
  unsigned i = minContext_->numStats - 1;
  do {
    escFreq -= (++s)->freq;
    s->freq = uint8_t((s->freq + adder) >> 1);
    sumFreq += s->freq;
    if (s[0].freq > s[-1].freq) {
      CPpmdState* s1 = s;
      CPpmdState tmp = *s1;
      do {
        s1[0] = s1[-1];
      } while (--s1 != stats && tmp.freq > s1[-1].freq);
      *s1 = tmp;
    }
  } while (--i);

  // Symbols whose frequency fell to zero are dropped.
  if (s->freq == 0) {
    // The list is sorted, so the zeros are at the end. i, left at 0 by the loop above, counts
    // them, and each adds 1 to the escape share.
    const unsigned numStats = minContext_->numStats;
    do {
      ++i;
    } while ((--s)->freq == 0);
    escFreq += i;
    minContext_->numStats = uint16_t(minContext_->numStats - i);
    // A single survivor makes this a binary context. The frequency is halved, rounding up, as
    // often as the escape share halves above 1. For example, 10 with escape 4 gives 5 and 2, then
    // 3 and 1: freq 3.
    if (minContext_->numStats == 1) {
      CPpmdState tmp = *stats;
      do {
        tmp.freq = uint8_t(tmp.freq - (tmp.freq >> 1));
        escFreq >>= 1;
      } while (escFreq > 1);
      alloc_.FreeUnits(stats, (numStats + 1) >> 1);
      *(foundState_ = OneState(minContext_)) = tmp;
      return;
    }
    const unsigned n0 = (numStats + 1) >> 1, n1 = (minContext_->numStats + 1u) >> 1;
    // A new block is needed only when the unit count changes.
    if (n0 != n1) minContext_->stats = alloc_.Offset(alloc_.ShrinkUnits(stats, n0, n1));
  }
  minContext_->summFreq = uint16_t(sumFreq + escFreq - (escFreq >> 1));
  foundState_ = Stats(minContext_);
}

void CPpmdModel::NextContext() {
  CPpmdContext* c = Ctx(Successor(foundState_));
  // A successor above the text is an existing context, taken directly at the top order; otherwise
  // the model must grow.
  if (orderFall_ == 0 && reinterpret_cast<uint8_t*>(c) > alloc_.text) minContext_ = maxContext_ = c;
  else UpdateModel();
}

void CPpmdModel::Update1() {
  CPpmdState* s = foundState_;
  s->freq += 4;
  minContext_->summFreq += 4;
  // Only a symbol that overtook its neighbour can exceed kMaxFreq here, since the first symbol
  // always holds the largest frequency.
  if (s[0].freq > s[-1].freq) {
    SwapStates(&s[0], &s[-1]);
    foundState_ = --s;
    if (s->freq > kMaxFreq) Rescale();
  }
  NextContext();
}

void CPpmdModel::Update1First() {
  // Success means the symbol held over half the total before the update: freq 12 of 20 counts, 10
  // of 20 does not.
  prevSuccess_ = 2u * foundState_->freq > minContext_->summFreq;
  runLength_ += int32_t(prevSuccess_);
  minContext_->summFreq += 4;
  if ((foundState_->freq += 4) > kMaxFreq) Rescale();
  NextContext();
}

void CPpmdModel::UpdateBinary() {
  // Capped at 128 so that freq - 1 stays a binSumm_ row.
  foundState_->freq = uint8_t(foundState_->freq + (foundState_->freq < 128 ? 1 : 0));
  prevSuccess_ = 1;
  ++runLength_;
  NextContext();
}

void CPpmdModel::Update2() {
  foundState_->freq += 4;
  minContext_->summFreq += 4;
  if (foundState_->freq > kMaxFreq) Rescale();
  // After an escape, the run length starts over.
  runLength_ = initRunLength_;
  UpdateModel();
}

CPpmdSee* CPpmdModel::MakeEscapeFrequency(unsigned numMasked, uint32_t& escapeFreq) {
  const unsigned numStats = minContext_->numStats;
  // The order-0 context with all 256 symbols uses a fixed escape frequency of 1.
  if (numStats == 256) {
    escapeFreq = 1;
    return &dummySee_;
  }
  const unsigned nonMasked = numStats - numMasked;
  // Row by the open symbols. The offset adds 1 when the suffix has more than that many extra
  // symbols, 2 when summFreq < 11·numStats, 4 when more are masked than open, and hiBitsFlag_ (0
  // or 8), so it spans 0..15.
  CPpmdSee* see = see_[ns2Index_[nonMasked - 1]] + (nonMasked < unsigned(Suffix(minContext_)->numStats) - numStats) +
                  2 * unsigned(minContext_->summFreq < 11 * numStats) + 4 * unsigned(numMasked > nonMasked) +
                  hiBitsFlag_;
  const unsigned r = see->summ >> see->shift;
  see->summ = uint16_t(see->summ - r);
  // summ gives up the estimate here and gains the coded total on an escape, so it tracks a running
  // mean; the estimate is at least 1.
  escapeFreq = r + (r == 0);
  return see;
}

// Returns the byte, or kDataError or kEndMark (both negative).
int CPpmdModel::DecodeSymbol(CPpmdRangeDecoder& rc) {
  // Symbols ruled out by the longer contexts already tried: 0 masked, 0xFF still possible.
  uint8_t charMask[256];
  if (minContext_->numStats != 1) {
    CPpmdState* s = Stats(minContext_);
    rc.Narrow(minContext_->summFreq);
    uint32_t hiCnt = s->freq;
    if (rc.Below(hiCnt)) {
      rc.Decode(0, s->freq);
      foundState_ = s;
      const uint8_t symbol = s->symbol;
      Update1First();
      return symbol;
    }
    prevSuccess_ = 0;
    unsigned i = minContext_->numStats - 1;
    do {
      if (rc.Below(hiCnt += (++s)->freq)) {
        rc.Decode(hiCnt - s->freq, s->freq);
        foundState_ = s;
        const uint8_t symbol = s->symbol;
        Update1();
        return symbol;
      }
    } while (--i);
    // A code at or beyond summFreq matches neither a symbol nor the escape.
    if (!rc.Below(minContext_->summFreq)) return kDataError;
    // foundState_ still holds the previous byte's state here.
    hiBitsFlag_ = hb2Flag_[foundState_->symbol];
    rc.Decode(hiCnt, minContext_->summFreq - hiCnt);
    std::memset(charMask, 0xFF, sizeof charMask);
    charMask[s->symbol] = 0;
    i = minContext_->numStats - 1;
    do {
      charMask[(--s)->symbol] = 0;
    } while (--i);
  } else {
    // The probability of a binary context, by its symbol's frequency and the history around it.
    const CPpmdState* one = OneState(minContext_);
    hiBitsFlag_ = hb2Flag_[foundState_->symbol];
    // Columns add prevSuccess_ (0 or 1), ns2BsIndex_ (0 to 6), hiBitsFlag_ (0 or 8), 2·hb2Flag_ (0
    // or 16) and 32 when runLength_ is negative: at most 63, within the 64 columns.
    uint16_t* const prob = &binSumm_[one->freq - 1][prevSuccess_ + ns2BsIndex_[Suffix(minContext_)->numStats - 1] +
                                                   hiBitsFlag_ + 2 * hb2Flag_[one->symbol] + ((runLength_ >> 26) & 0x20)];
    // Bit 0 is the context's symbol, and its probability rises.
    if (rc.DecodeBit(*prob, kBinScaleBits) == 0) {
      *prob = uint16_t(*prob + (1u << kIntBits) - BinMean(*prob));
      foundState_ = OneState(minContext_);
      const uint8_t symbol = foundState_->symbol;
      UpdateBinary();
      return symbol;
    }
    *prob = uint16_t(*prob - BinMean(*prob));
    // prob is below 16384, so prob >> 10 indexes the table's 16 entries.
    initEsc_ = kExpEscape[*prob >> 10];
    std::memset(charMask, 0xFF, sizeof charMask);
    charMask[OneState(minContext_)->symbol] = 0;
    prevSuccess_ = 0;
  }

  // Suffixes with no more symbols than were just masked are skipped, and each step down counts in
  // orderFall_.
  for (;;) {
    const unsigned numMasked = minContext_->numStats;
    do {
      ++orderFall_;
      // Escaping below the shortest context yields kEndMark.
      if (!minContext_->suffix) return kEndMark;
      minContext_ = Suffix(minContext_);
    } while (minContext_->numStats == numMasked);

    // The frequencies of the symbols this context adds to those already ruled out: a pass
    // over all of its symbols, two at a time, each masked without a branch.
    CPpmdState* const stats = Stats(minContext_);
    const unsigned numStats = minContext_->numStats;
    uint32_t hiCnt = 0;
    {
      const CPpmdState* s = stats;
      // An odd count takes one state alone, so the pairs cover the rest.
      if (numStats & 1) {
        hiCnt = s->freq & OpenMask(charMask, s->symbol);
        ++s;
      }
      for (unsigned pairs = numStats >> 1; pairs != 0; --pairs, s += 2) {
        hiCnt += s[0].freq & OpenMask(charMask, s[0].symbol);
        hiCnt += s[1].freq & OpenMask(charMask, s[1].symbol);
      }
    }

    uint32_t freqSum = 0;
    CPpmdSee* see = MakeEscapeFrequency(numMasked, freqSum);
    freqSum += hiCnt;
    rc.Narrow(freqSum);
    if (rc.Below(hiCnt)) {
      // The symbol whose share of the open frequencies holds the code (it exists: the code is
      // below hiCnt).
      CPpmdState* s = stats;
      uint32_t below = 0;
      for (;; ++s) {
        const uint32_t f = s->freq & OpenMask(charMask, s->symbol);
        if (rc.Below(below + f)) break;
        below += f;
      }
      // The found symbol is open, so its own frequency is its masked share.
      rc.Decode(below, s->freq);
      UpdateSee(see);
      foundState_ = s;
      const uint8_t symbol = s->symbol;
      Update2();
      return symbol;
    }
    if (!rc.Below(freqSum)) return kDataError;
    rc.Decode(hiCnt, freqSum - hiCnt);
    see->summ = uint16_t(see->summ + freqSum);
    // Every symbol of this context is masked before going further down.
    for (unsigned i = 0; i < numStats; ++i) charMask[stats[i].symbol] = 0;
  }
}

}  // namespace vx7z
