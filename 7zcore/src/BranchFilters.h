// Branch converters of the RISC architectures: the encoder stored the targets of calls and
// jumps as absolute addresses, which compress better; decoding turns them back into relative
// ones. ARM (BL), ARM Thumb (BL pairs), PowerPC (B with link), SPARC (CALL), IA-64 (bundles
// with branch slots), ARM64 (BL, ADRP) and RISC-V (JAL, AUIPC pairs). Each works in place and
// counts positions from the start of the folder's stream; ARM64 and RISC-V add the start offset
// they were given (the others take none: one in the archive is refused as unsupported).
#pragma once

#include <cstddef>
#include <cstdint>

#include "Filters.h"

namespace vx7z {

// ARM: little-endian BL instructions (condition "always"), 4-byte aligned, PC + 8.
class CArmFilter : public IFilter {
 public:
  size_t Convert(uint8_t* data, size_t size) override;

 private:
  uint32_t pos_ = 0;  // stream position of data[0]
};

// ARM Thumb: BL as two 16-bit halves (F000 / F800 prefixes), 2-byte aligned, PC + 4.
class CArmThumbFilter : public IFilter {
 public:
  size_t Convert(uint8_t* data, size_t size) override;

 private:
  uint32_t pos_ = 0;
};

// PowerPC: big-endian "b" with the link bit and without the absolute bit.
class CPowerPcFilter : public IFilter {
 public:
  size_t Convert(uint8_t* data, size_t size) override;

 private:
  uint32_t pos_ = 0;
};

// SPARC: big-endian CALL whose displacement is a sign-extended 23-bit value.
class CSparcFilter : public IFilter {
 public:
  size_t Convert(uint8_t* data, size_t size) override;

 private:
  uint32_t pos_ = 0;
};

// IA-64: 16-byte bundles; the template says which of the three 41-bit slots may hold a branch.
class CIa64Filter : public IFilter {
 public:
  size_t Convert(uint8_t* data, size_t size) override;

 private:
  uint32_t pos_ = 0;
};

// ARM64: BL and ADRP immediates stored as absolute values.
class CArm64Filter : public IFilter {
 public:
  explicit CArm64Filter(uint32_t startPc) : pc_(startPc) {}
  size_t Convert(uint8_t* data, size_t size) override;

 private:
  uint32_t pc_;  // position of data[0] as the encoder counted it
};

// RISC-V: JAL with rd = ra (or another link register), and AUIPC followed by an instruction
// that uses its result. The encoder stored such pairs in one of two shapes: a real address,
// or a "not a pair" marker that swapped fields around; both are undone here.
class CRiscVFilter : public IFilter {
 public:
  explicit CRiscVFilter(uint32_t startPc) : pc_(startPc) {}
  size_t Convert(uint8_t* data, size_t size) override;

 private:
  uint32_t pc_;
};

}  // namespace vx7z
