// The PPMd var. H model as 7z uses it: contexts of up to 64 preceding bytes, each with the
// symbols seen after it and their frequencies; escapes to shorter contexts, their estimates
// (SEE), binary contexts with adaptive probabilities, and the update after every symbol.
// Decoding a symbol reads the range decoder with the model's frequencies; the encoder ran the
// same model over the same symbols, so every rule below must be followed exactly.
#pragma once

#include <cstdint>

#include "PpmdAllocator.h"
#include "PpmdRangeDecoder.h"

namespace vx7z {

// A symbol seen in a context: 6 bytes inside the model's units.
struct CPpmdState {
  uint8_t symbol;
  uint8_t freq;
  uint16_t successorLow;   // the context that follows this symbol (or a text position) ...
  uint16_t successorHigh;  // ... as an offset split in two halves (states are 2-byte aligned)
};

// A context: one unit. With one symbol, that symbol's state sits in place of summFreq and
// stats (a binary context).
struct CPpmdContext {
  uint16_t numStats;  // symbols seen here
  uint16_t summFreq;  // their frequencies and an escape estimate
  uint32_t stats;     // offset of the symbol list
  uint32_t suffix;    // the context one byte shorter; 0 for the order-0 context
};

// Secondary escape estimation: an adaptive escape frequency for a class of contexts.
struct CPpmdSee {
  uint16_t summ;
  uint8_t shift;
  uint8_t count;
};

class CPpmdModel {
 public:
  static constexpr unsigned kMinOrder = 2;
  static constexpr unsigned kMaxOrder = 64;
  static constexpr uint32_t kMinMemory = 1u << 11;
  static constexpr uint32_t kMaxMemory = 0xFFFFFFFFu - 12 * 3;
  // Results of DecodeSymbol that are not symbols.
  static constexpr int kEndMark = -1;
  static constexpr int kDataError = -2;

  CPpmdModel();
  // The model's memory; false when it cannot be allocated.
  bool Allocate(uint32_t memory) { return alloc_.Allocate(memory); }
  // A fresh model of the given order (kMinOrder..kMaxOrder).
  void Init(unsigned maxOrder);
  // The next symbol (0..255), kEndMark, or kDataError.
  int DecodeSymbol(CPpmdRangeDecoder& rc);

 private:
  CPpmdContext* Ctx(uint32_t offset) const { return reinterpret_cast<CPpmdContext*>(alloc_.Ptr(offset)); }
  CPpmdState* Stats(const CPpmdContext* c) const { return reinterpret_cast<CPpmdState*>(alloc_.Ptr(c->stats)); }
  CPpmdContext* Suffix(const CPpmdContext* c) const { return Ctx(c->suffix); }
  static CPpmdState* OneState(CPpmdContext* c) { return reinterpret_cast<CPpmdState*>(&c->summFreq); }
  static uint32_t Successor(const CPpmdState* s) { return uint32_t(s->successorLow) | uint32_t(s->successorHigh) << 16; }
  static void SetSuccessor(CPpmdState* s, uint32_t v) {
    s->successorLow = uint16_t(v);
    s->successorHigh = uint16_t(v >> 16);
  }

  void RestartModel();
  CPpmdContext* CreateSuccessors(bool skip);
  void UpdateModel();
  void Rescale();
  void NextContext();
  void Update1();
  void Update1First();
  void UpdateBinary();
  void Update2();
  CPpmdSee* MakeEscapeFrequency(unsigned numMasked, uint32_t& escapeFreq);

  CPpmdAllocator alloc_;
  CPpmdContext* minContext_ = nullptr;  // the context the next symbol is coded in
  CPpmdContext* maxContext_ = nullptr;  // the longest context of the current position
  CPpmdState* foundState_ = nullptr;    // the state of the last symbol
  unsigned orderFall_ = 0;    // how far minContext_ is below the longest context it could be
  unsigned initEsc_ = 0;      // the escape estimate given to a new symbol list
  unsigned prevSuccess_ = 0;  // the last symbol was the likeliest one of its context
  unsigned maxOrder_ = 0;
  unsigned hiBitsFlag_ = 0;   // 8 when the last symbol was 0x40 or above
  int32_t runLength_ = 0;     // successes in a row (negative at the start of a run)
  int32_t initRunLength_ = 0;
  uint16_t binSumm_[128][64];  // probabilities of binary contexts, by frequency and history
  CPpmdSee see_[25][16];
  CPpmdSee dummySee_;          // for contexts that hold all 256 symbols
  uint8_t ns2Index_[256];      // symbol count - 1 -> SEE row
  uint8_t ns2BsIndex_[256];    // suffix symbol count - 1 -> binary column offset
  uint8_t hb2Flag_[256];       // symbol -> hiBitsFlag_
};

}  // namespace vx7z
