/*
 * Turns BZip2 code lengths into canonical code tables and decodes the codes too long for the
 * lookup table. Build fills, for each length, the first code, where that length's symbols start in
 * sorted_ and a left-aligned limit, along with the direct lookup for short codes. DecodeLong then
 * compares the window against those limits, shortest length first.
 */
#include "Bzip2Huffman.h"

#include <cstring>

namespace vx7z {

bool CBzip2Huffman::Build(const uint8_t* lengths, unsigned count) {
  unsigned perLength[kBzip2MaxCodeLength + 1] = {};
  maxLength_ = 0;
  for (unsigned s = 0; s < count; ++s) {
    ++perLength[lengths[s]];
    if (lengths[s] > maxLength_) maxLength_ = lengths[s];
  }
  // Codes are handed out by length, shortest first, and by symbol within a length.
  uint32_t code = 0;
  unsigned index = 0;
  for (unsigned len = 1; len <= kBzip2MaxCodeLength; ++len) {
    first_[len] = code;
    start_[len] = uint16_t(index);
    code += perLength[len];
    index += perLength[len];
    // Example: lengths {1,2,2} give code 0 for length 1, then codes 2 and 3 for length 2, where
    // code reaches 4 = 1 << 2 and still passes.
    if (code > (1u << len)) return false;  // over-subscribed
    limit_[len] = code << (kBzip2MaxCodeLength - len);
    code <<= 1;
  }
  unsigned next[kBzip2MaxCodeLength + 1];
  for (unsigned len = 1; len <= kBzip2MaxCodeLength; ++len) next[len] = start_[len];
  for (unsigned s = 0; s < count; ++s) sorted_[next[lengths[s]]++] = uint16_t(s);

  std::memset(lookup_, 0, sizeof lookup_);
  for (unsigned len = 1; len <= kLookupBits; ++len) {
    for (unsigned k = 0; k < perLength[len]; ++k) {
      const uint32_t c = first_[len] + k;
      const unsigned shift = kLookupBits - len;
      const uint16_t entry = uint16_t(sorted_[start_[len] + k] << 5 | len);
      // A code of len bits fills 1 << (10 - len) entries, one for each completion of its remaining
      // bits.
      for (uint32_t j = c << shift; j < (c + 1) << shift; ++j) lookup_[j] = entry;
    }
  }
  return true;
}

bool CBzip2Huffman::DecodeLong(uint32_t window, unsigned& symbol, unsigned& length) const {
  for (unsigned len = kLookupBits + 1; len <= maxLength_; ++len) {
    if (window < limit_[len]) {
      const uint32_t c = window >> (kBzip2MaxCodeLength - len);
      // Codes below this length's first one belong to shorter lengths, handled already.
      if (c < first_[len]) return false;
      symbol = sorted_[start_[len] + (c - first_[len])];
      length = len;
      return true;
    }
  }
  return false;
}

}  // namespace vx7z
