#include "PpmdAllocator.h"

#include <cstring>

namespace vx7z {

// A free block of units: its size, and its place in the lists. Free blocks are marked by a
// zero stamp where a used unit holds a context's symbol count or a state's non-zero
// frequency, so that gluing can tell free neighbours from used ones.
struct CPpmdAllocator::Node {
  uint16_t stamp;  // 0 for a free block, 1 for the guards
  uint16_t units;  // size of the free block in units (while gluing)
  uint32_t next;   // the next block in its free list, or in the glue list
  uint32_t prev;   // the previous block in the glue list
};

namespace {

// Blocks longer than this many units are glued no further.
constexpr uint32_t kMaxGluedUnits = 0x10000;

}  // namespace

CPpmdAllocator::CPpmdAllocator() {
  static_assert(sizeof(Node) == kPpmdUnitSize, "a node is one unit: blocks are walked node by node");
  // 1-4 units one by one, then steps of 2, 3 and finally 4, up to 128.
  unsigned k = 0;
  for (unsigned i = 0; i < kPpmdIndexes; ++i) {
    unsigned step = i >= 12 ? 4 : (i >> 2) + 1;
    do {
      unitsToIndex_[k++] = uint8_t(i);
    } while (--step);
    indexToUnits_[i] = uint8_t(k);
  }
}

bool CPpmdAllocator::Allocate(uint32_t size) {
  // The text starts 1 to 4 bytes in, so that the end of the model, and with it every unit,
  // is 4-byte aligned; a guard unit follows the end.
  alignOffset_ = 4 - (size & 3);
  if (!memory_.Allocate(size_t(alignOffset_) + size + kPpmdUnitSize)) return false;
  base_ = memory_.Data();
  size_ = size;
  return true;
}

void CPpmdAllocator::Restart() {
  std::memset(freeList_, 0, sizeof freeList_);
  text = base_ + alignOffset_;
  hiUnit_ = text + size_;
  loUnit_ = unitsStart = hiUnit_ - size_ / 8 / kPpmdUnitSize * 7 * kPpmdUnitSize;
  glueCount_ = 0;
}

void CPpmdAllocator::InsertNode(void* p, unsigned index) {
  Node* node = static_cast<Node*>(p);
  node->next = freeList_[index];
  freeList_[index] = Offset(p);
}

void* CPpmdAllocator::RemoveNode(unsigned index) {
  Node* node = reinterpret_cast<Node*>(Ptr(freeList_[index]));
  freeList_[index] = node->next;
  return node;
}

void CPpmdAllocator::SplitBlock(void* p, unsigned oldIndex, unsigned newIndex) {
  const unsigned rest = indexToUnits_[oldIndex] - indexToUnits_[newIndex];
  uint8_t* tail = static_cast<uint8_t*>(p) + indexToUnits_[newIndex] * kPpmdUnitSize;
  unsigned i = unitsToIndex_[rest - 1];
  if (indexToUnits_[i] != rest) {
    const unsigned k = indexToUnits_[--i];
    InsertNode(tail + k * kPpmdUnitSize, rest - k - 1);
  }
  InsertNode(tail, i);
}

void CPpmdAllocator::GlueFreeBlocks() {
  // The guard after the model is the head of a circular list of every free block, built
  // list by list, each new block in front.
  const uint32_t head = alignOffset_ + size_;
  auto node = [this](uint32_t offset) { return reinterpret_cast<Node*>(Ptr(offset)); };
  glueCount_ = 255;
  uint32_t n = head;
  for (unsigned i = 0; i < kPpmdIndexes; ++i) {
    const uint16_t units = indexToUnits_[i];
    uint32_t next = freeList_[i];
    freeList_[i] = 0;
    while (next != 0) {
      Node* x = node(next);
      const uint32_t link = x->next;
      x->next = n;
      node(n)->prev = next;
      n = next;
      x->stamp = 0;
      x->units = units;
      next = link;
    }
  }
  node(head)->stamp = 1;
  node(head)->next = n;
  node(n)->prev = head;
  // The free gap is not a free block: gluing stops at its start.
  if (loUnit_ != hiUnit_) reinterpret_cast<Node*>(loUnit_)->stamp = 1;

  // Each block absorbs the free blocks right after it, which leave the list.
  while (n != head) {
    Node* x = node(n);
    uint32_t units = x->units;
    for (;;) {
      Node* y = x + units;
      units += y->units;
      if (y->stamp != 0 || units >= kMaxGluedUnits) break;
      node(y->prev)->next = y->next;
      node(y->next)->prev = y->prev;
      x->units = uint16_t(units);
    }
    n = x->next;
  }

  // Back into the lists: pieces of 128 units, then one piece of a listed size and a rest.
  for (n = node(head)->next; n != head;) {
    Node* x = node(n);
    const uint32_t next = x->next;
    unsigned units = x->units;
    uint8_t* p = reinterpret_cast<uint8_t*>(x);
    for (; units > 128; units -= 128, p += 128 * kPpmdUnitSize) InsertNode(p, kPpmdIndexes - 1);
    unsigned i = unitsToIndex_[units - 1];
    if (indexToUnits_[i] != units) {
      const unsigned k = indexToUnits_[--i];
      InsertNode(p + k * kPpmdUnitSize, units - k - 1);
    }
    InsertNode(p, i);
    n = next;
  }
}

void* CPpmdAllocator::AllocUnitsRare(unsigned index) {
  if (glueCount_ == 0) {
    GlueFreeBlocks();
    if (freeList_[index] != 0) return RemoveNode(index);
  }
  unsigned i = index;
  do {
    if (++i == kPpmdIndexes) {
      // No larger block either: take the units from the top of the text area, if it has room.
      const uint32_t bytes = indexToUnits_[index] * kPpmdUnitSize;
      --glueCount_;
      if (uint32_t(unitsStart - text) > bytes) return unitsStart -= bytes;
      return nullptr;
    }
  } while (freeList_[i] == 0);
  void* block = RemoveNode(i);
  SplitBlock(block, i, index);
  return block;
}

void* CPpmdAllocator::AllocUnits(unsigned index) {
  if (freeList_[index] != 0) return RemoveNode(index);
  const uint32_t bytes = indexToUnits_[index] * kPpmdUnitSize;
  if (bytes <= uint32_t(hiUnit_ - loUnit_)) {
    void* p = loUnit_;
    loUnit_ += bytes;
    return p;
  }
  return AllocUnitsRare(index);
}

void* CPpmdAllocator::AllocContext() {
  if (hiUnit_ != loUnit_) return hiUnit_ -= kPpmdUnitSize;
  if (freeList_[0] != 0) return RemoveNode(0);
  return AllocUnitsRare(0);
}

void* CPpmdAllocator::ExpandUnits(void* old, unsigned oldUnits) {
  const unsigned i0 = unitsToIndex_[oldUnits - 1], i1 = unitsToIndex_[oldUnits];
  if (i0 == i1) return old;
  void* p = AllocUnits(i1);
  if (p) {
    std::memcpy(p, old, oldUnits * kPpmdUnitSize);
    InsertNode(old, i0);
  }
  return p;
}

void* CPpmdAllocator::ShrinkUnits(void* old, unsigned oldUnits, unsigned newUnits) {
  const unsigned i0 = unitsToIndex_[oldUnits - 1], i1 = unitsToIndex_[newUnits - 1];
  if (i0 == i1) return old;
  if (freeList_[i1] != 0) {
    void* p = RemoveNode(i1);
    std::memcpy(p, old, newUnits * kPpmdUnitSize);
    InsertNode(old, i0);
    return p;
  }
  SplitBlock(old, i0, i1);
  return old;
}

}  // namespace vx7z
