#include "BranchFilters.h"

namespace vx7z {
namespace {

inline uint32_t LoadLe32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline void StoreLe32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}
inline uint32_t LoadBe32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}
inline void StoreBe32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

// IA-64 templates: bit k set when slot k of a bundle with that template may hold a branch.
const uint8_t kIa64BranchSlots[32] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    4, 4, 6, 6, 0, 0, 7, 7, 4, 4, 0, 0, 4, 4, 0, 0,
};

// RISC-V: an AUIPC whose destination register is the first source of the next instruction,
// and that next instruction is a 32-bit one (its two low opcode bits set). Zero when both hold.
inline uint32_t NotAuipcPair(uint32_t auipc, uint32_t next) { return ((auipc << 8) ^ (next - 3)) & 0xF8003; }

// RISC-V: an AUIPC with rd = x2 whose bits 12 and 13 are set (the stored shape of a real pair),
// and a pair register that is neither x0 nor x2. False when all of that holds.
inline bool NotStoredPair(uint32_t auipc, uint32_t pairReg) {
  return uint32_t((auipc - 0x3117) << 18) >= (pairReg & 0x1D);
}

}  // namespace

size_t CArmFilter::Convert(uint8_t* data, size_t size) {
  size_t i = 0;
  for (; i + 4 <= size; i += 4) {
    if (data[i + 3] != 0xEB) continue;  // BL, condition "always"
    uint32_t target = (uint32_t(data[i + 2]) << 16 | uint32_t(data[i + 1]) << 8 | data[i]) << 2;
    uint32_t offset = (target - (pos_ + uint32_t(i) + 8)) >> 2;
    data[i + 2] = uint8_t(offset >> 16);
    data[i + 1] = uint8_t(offset >> 8);
    data[i] = uint8_t(offset);
  }
  pos_ += uint32_t(i);
  return i;
}

size_t CArmThumbFilter::Convert(uint8_t* data, size_t size) {
  size_t i = 0;
  for (; i + 4 <= size; i += 2) {
    if ((data[i + 1] & 0xF8) != 0xF0 || (data[i + 3] & 0xF8) != 0xF8) continue;
    uint32_t target = ((uint32_t(data[i + 1]) & 7) << 19 | uint32_t(data[i]) << 11 |
                       (uint32_t(data[i + 3]) & 7) << 8 | data[i + 2])
                      << 1;
    uint32_t offset = (target - (pos_ + uint32_t(i) + 4)) >> 1;
    data[i + 1] = uint8_t(0xF0 | ((offset >> 19) & 7));
    data[i] = uint8_t(offset >> 11);
    data[i + 3] = uint8_t(0xF8 | ((offset >> 8) & 7));
    data[i + 2] = uint8_t(offset);
    i += 2;  // the pair's second half is done too
  }
  pos_ += uint32_t(i);
  return i;
}

size_t CPowerPcFilter::Convert(uint8_t* data, size_t size) {
  size_t i = 0;
  for (; i + 4 <= size; i += 4) {
    // Opcode 18 ("b"), AA = 0, LK = 1.
    if ((data[i] >> 2) != 0x12 || (data[i + 3] & 3) != 1) continue;
    uint32_t target = (uint32_t(data[i]) & 3) << 24 | uint32_t(data[i + 1]) << 16 | uint32_t(data[i + 2]) << 8 |
                      (uint32_t(data[i + 3]) & ~3u);
    uint32_t offset = target - (pos_ + uint32_t(i));
    data[i] = uint8_t(0x48 | ((offset >> 24) & 3));
    data[i + 1] = uint8_t(offset >> 16);
    data[i + 2] = uint8_t(offset >> 8);
    data[i + 3] = uint8_t((data[i + 3] & 3) | (offset & ~3u));
  }
  pos_ += uint32_t(i);
  return i;
}

size_t CSparcFilter::Convert(uint8_t* data, size_t size) {
  size_t i = 0;
  for (; i + 4 <= size; i += 4) {
    // CALL with a displacement that fits 23 bits, positive or negative.
    const bool call = (data[i] == 0x40 && (data[i + 1] & 0xC0) == 0x00) || (data[i] == 0x7F && (data[i + 1] & 0xC0) == 0xC0);
    if (!call) continue;
    uint32_t target = LoadBe32(data + i) << 2;
    uint32_t offset = (target - (pos_ + uint32_t(i))) >> 2;
    offset = (((0u - ((offset >> 22) & 1)) << 22) & 0x3FFFFFFF) | (offset & 0x3FFFFF) | 0x40000000;
    StoreBe32(data + i, offset);
  }
  pos_ += uint32_t(i);
  return i;
}

size_t CIa64Filter::Convert(uint8_t* data, size_t size) {
  size_t i = 0;
  for (; i + 16 <= size; i += 16) {
    const unsigned slots = kIa64BranchSlots[data[i] & 0x1F];
    for (unsigned slot = 0, bitPos = 5; slot < 3; ++slot, bitPos += 41) {
      if (((slots >> slot) & 1) == 0) continue;
      const size_t bytePos = bitPos >> 3;
      const unsigned bitRes = bitPos & 7;
      uint64_t raw = 0;
      for (unsigned j = 0; j < 6; ++j) raw |= uint64_t(data[i + bytePos + j]) << (8 * j);
      uint64_t instr = raw >> bitRes;
      // Major opcode 5 (IP-relative call) with btype 0.
      if (((instr >> 37) & 0xF) != 0x5 || ((instr >> 9) & 0x7) != 0) continue;
      uint32_t target = uint32_t((instr >> 13) & 0xFFFFF);
      target |= uint32_t((instr >> 36) & 1) << 20;
      target <<= 4;
      uint32_t offset = (target - (pos_ + uint32_t(i))) >> 4;
      instr &= ~(uint64_t(0x8FFFFF) << 13);
      instr |= uint64_t(offset & 0xFFFFF) << 13;
      instr |= uint64_t(offset & 0x100000) << (36 - 20);
      raw &= (uint64_t(1) << bitRes) - 1;
      raw |= instr << bitRes;
      for (unsigned j = 0; j < 6; ++j) data[i + bytePos + j] = uint8_t(raw >> (8 * j));
    }
  }
  pos_ += uint32_t(i);
  return i;
}

size_t CArm64Filter::Convert(uint8_t* data, size_t size) {
  size_t i = 0;
  for (; i + 4 <= size; i += 4) {
    uint32_t pc = pc_ + uint32_t(i);
    uint32_t instr = LoadLe32(data + i);
    if ((instr >> 26) == 0x25) {  // BL
      uint32_t v = instr - (pc >> 2);
      StoreLe32(data + i, 0x94000000u | (v & 0x03FFFFFFu));
    } else if ((instr & 0x9F000000u) == 0x90000000u) {  // ADRP
      uint32_t src = ((instr >> 29) & 3) | ((instr >> 3) & 0x001FFFFCu);
      if ((src + 0x00020000u) & 0x001C0000u) continue;  // outside the range the encoder converts
      uint32_t dest = src - (pc >> 12);
      instr &= 0x9000001Fu;
      instr |= (dest & 3) << 29;
      instr |= (dest & 0x0003FFFCu) << 3;
      instr |= (0u - (dest & 0x00020000u)) & 0x00E00000u;
      StoreLe32(data + i, instr);
    }
  }
  pc_ += uint32_t(i);
  return i;
}

size_t CRiscVFilter::Convert(uint8_t* data, size_t size) {
  // Every decision looks at most 8 bytes ahead; the last 7 wait for more data.
  if (size < 8) return 0;
  const size_t last = size - 8;
  size_t i = 0;
  for (; i <= last; i += 2) {
    uint32_t instr = data[i];
    if (instr == 0xEF) {
      // JAL with rd = x1 or x5: the 20-bit offset was stored as an absolute address.
      const uint32_t b1 = data[i + 1];
      if ((b1 & 0x0D) != 0) continue;
      const uint32_t b2 = data[i + 2], b3 = data[i + 3];
      uint32_t addr = (b1 & 0xF0) << 13 | b2 << 9 | b3 << 1;
      addr -= pc_ + uint32_t(i);
      data[i + 1] = uint8_t((b1 & 0x0F) | ((addr >> 8) & 0xF0));
      data[i + 2] = uint8_t(((addr >> 16) & 0x0F) | ((addr >> 7) & 0x10) | ((addr << 4) & 0xE0));
      data[i + 3] = uint8_t(((addr >> 4) & 0x7F) | ((addr >> 13) & 0x80));
      i += 4 - 2;
    } else if ((instr & 0x7F) == 0x17) {
      // AUIPC.
      instr = LoadLe32(data + i);
      uint32_t next;
      if (instr & 0xE80) {
        // rd is neither x0 nor x2: a pair the encoder left as it was, but marked, or no pair.
        next = LoadLe32(data + i + 4);
        if (NotAuipcPair(instr, next)) {
          i += 6 - 2;
          continue;
        }
        uint32_t addr = (instr & 0xFFFFF000) + (next >> 20);
        instr = 0x17 | (2 << 7) | (next << 12);
        next = addr;
      } else {
        // rd is x0 or x2: a converted pair, its address stored big-endian after it.
        const uint32_t pairReg = instr >> 27;
        if (NotStoredPair(instr, pairReg)) {
          i += 4 - 2;
          continue;
        }
        uint32_t addr = LoadBe32(data + i + 4) - (pc_ + uint32_t(i));
        next = (instr >> 12) | (addr << 20);
        instr = 0x17 | (pairReg << 7) | ((addr + 0x800) & 0xFFFFF000);
      }
      StoreLe32(data + i, instr);
      StoreLe32(data + i + 4, next);
      i += 8 - 2;
    }
  }
  pc_ += uint32_t(i);
  return i;
}

}  // namespace vx7z
