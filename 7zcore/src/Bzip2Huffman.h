// The canonical Huffman codes of a BZip2 block (up to 258 symbols, codes of 1 to 20 bits):
// built from code lengths, decoded through a table of the first bits and, for the rare
// longer codes, the code limits of each length.
#pragma once

#include <cstdint>

namespace vx7z {

constexpr unsigned kBzip2MaxCodeLength = 20;
constexpr unsigned kBzip2MaxAlphabet = 258;

class CBzip2Huffman {
 public:
  static constexpr unsigned kLookupBits = 10;

  // False when the lengths (each 1..20) describe more codes than bits allow.
  bool Build(const uint8_t* lengths, unsigned count);
  // The symbol whose code starts the 20 bits of `window` (most significant first), and its
  // length; false when no code starts that way (an incomplete code met unused bits).
  bool Decode(uint32_t window, unsigned& symbol, unsigned& length) const {
    const uint16_t e = lookup_[window >> (kBzip2MaxCodeLength - kLookupBits)];
    if (e != 0) {
      symbol = e >> 5;
      length = e & 31;
      return true;
    }
    return DecodeLong(window, symbol, length);
  }

 private:
  bool DecodeLong(uint32_t window, unsigned& symbol, unsigned& length) const;

  // Codes of kLookupBits or fewer bits: symbol << 5 | length for every completion of the
  // code to kLookupBits bits; 0 where a longer code (or none) starts.
  uint16_t lookup_[1u << kLookupBits];
  // For each length: one past its last code, left-aligned to 20 bits (0 when none is longer).
  uint32_t limit_[kBzip2MaxCodeLength + 2];
  // For each length: its first code, and where its symbols begin in sorted_.
  uint32_t first_[kBzip2MaxCodeLength + 1];
  uint16_t start_[kBzip2MaxCodeLength + 1];
  uint16_t sorted_[kBzip2MaxAlphabet];  // symbols by code length, then by value
  unsigned maxLength_ = 0;
};

}  // namespace vx7z
