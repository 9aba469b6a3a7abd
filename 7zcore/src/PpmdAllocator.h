// The memory of a PPMd model, as PPMd var. H manages it: one block of the size the archive
// declares, split into a text area (the symbols seen, growing up from the start) and units
// of 12 bytes for contexts and their symbol lists (from the top down, and up from the middle).
// Freed units go to 38 lists by size; when a size runs out, neighbouring free units are glued
// together. Encoder and decoder must fail an allocation at the same moment (the model then
// starts over), so every step here, down to the order in which free units are reused, follows
// the one that the encoder runs.
// Everything in the block is addressed by 32-bit offsets from its start; 0 means none.
#pragma once

#include <cstdint>

#include "LargeBlock.h"

namespace vx7z {

constexpr unsigned kPpmdUnitSize = 12;
constexpr unsigned kPpmdIndexes = 38;  // free lists: 1, 2, 3, 4, 6, 8, 10, 12, 15, ... 128 units

class CPpmdAllocator {
 public:
  CPpmdAllocator();
  // The model block: `size` bytes and a guard unit; false when it cannot be allocated.
  bool Allocate(uint32_t size);
  // Forgets everything: an empty text area, all units unused.
  void Restart();

  uint8_t* Ptr(uint32_t offset) const { return base_ + offset; }
  uint32_t Offset(const void* p) const { return uint32_t(static_cast<const uint8_t*>(p) - base_); }

  // Units for a list of symbols (I2U(index) units), or null when memory is exhausted.
  void* AllocUnits(unsigned index);
  // One unit for a context: from the top of the free gap first.
  void* AllocContext();
  // Moves a list of oldUnits units into oldUnits + 1 when that needs a larger block; null when
  // memory is exhausted (the old block stays).
  void* ExpandUnits(void* old, unsigned oldUnits);
  // Gives back the tail of a list that shrank from oldUnits to newUnits units.
  void* ShrinkUnits(void* old, unsigned oldUnits, unsigned newUnits);
  void FreeUnits(void* p, unsigned units) { InsertNode(p, unitsToIndex_[units - 1]); }

  // The text area: symbols are appended at text; it may not reach unitsStart.
  uint8_t* text = nullptr;
  uint8_t* unitsStart = nullptr;  // the lowest unit in use; below it is text

 private:
  struct Node;
  void InsertNode(void* p, unsigned index);
  void* RemoveNode(unsigned index);
  void SplitBlock(void* p, unsigned oldIndex, unsigned newIndex);
  void GlueFreeBlocks();
  void* AllocUnitsRare(unsigned index);

  CLargeBlock memory_;
  uint8_t* base_ = nullptr;     // offset 0; the text area starts a few bytes after it
  uint32_t size_ = 0;           // the model's size as the archive declares it
  uint32_t alignOffset_ = 0;    // where the text area starts, so that units are 4-byte aligned
  uint8_t* loUnit_ = nullptr;   // the free gap between the units allocated upwards ...
  uint8_t* hiUnit_ = nullptr;   // ... and those allocated downwards (contexts)
  unsigned glueCount_ = 0;      // allocations to fail before the free units are glued again
  uint32_t freeList_[kPpmdIndexes] = {};
  uint8_t indexToUnits_[kPpmdIndexes];
  uint8_t unitsToIndex_[128];
};

}  // namespace vx7z
