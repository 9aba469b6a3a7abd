/*
 * Converts between UTF-16 units and UTF-8 bytes. A lone surrogate becomes a three-byte UTF-8 form.
 * Utf8ToUtf16 takes that form back as the same single unit because it rejects only short, overlong
 * or above-0x10FFFF sequences.
 */
#include "Utf16.h"

#include <cstdint>

namespace vx7z {
namespace {

bool IsHigh(char16_t u) { return u >= 0xD800 && u < 0xDC00; }
bool IsLow(char16_t u) { return u >= 0xDC00 && u < 0xE000; }

void PutUtf16(std::u16string& out, uint32_t c) {
  if (c < 0x10000) {
    out += char16_t(c);
  } else {
    // Example: 0x1F600 - 0x10000 = 0xF600 gives 0xD83D (0xF600 >> 10 = 0x3D) and 0xDE00 (0xF600 &
    // 0x3FF = 0x200).
    c -= 0x10000;
    out += char16_t(0xD800 + (c >> 10));
    out += char16_t(0xDC00 + (c & 0x3FF));
  }
}

}  // namespace

void AppendUtf8CodePoint(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

std::string Utf16ToUtf8(const std::u16string& s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    uint32_t c = s[i];
    // Only a high unit followed by a low one is joined; a lone low unit, or a high unit at the
    // end, goes out alone.
    if (IsHigh(s[i]) && i + 1 < s.size() && IsLow(s[i + 1])) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    }
    AppendUtf8CodePoint(out, c);  // an unpaired surrogate keeps its own value
  }
  return out;
}

std::u16string Utf8ToUtf16(const std::string& s) {
  static const uint32_t kSmallest[4] = {0, 0x80, 0x800, 0x10000};  // below: an overlong form
  std::u16string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char lead = static_cast<unsigned char>(s[i]);
    if (lead < 0x80) {
      out += char16_t(lead);
      ++i;
      continue;
    }
    // Stray continuation bytes, 0xC0, 0xC1 (only overlong forms) and leads from 0xF5 get extra 0
    // and are rejected.
    const unsigned extra = lead >= 0xF0 && lead < 0xF5 ? 3 : lead >= 0xE0 && lead < 0xF0 ? 2 : lead >= 0xC2 && lead < 0xE0 ? 1 : 0;
    uint32_t c = lead & (0x3F >> extra);
    // The check that s.size() - i > extra keeps the continuation reads inside the string.
    bool valid = extra != 0 && s.size() - i > extra;
    for (unsigned k = 1; valid && k <= extra; ++k) {
      const unsigned char next = static_cast<unsigned char>(s[i + k]);
      valid = (next & 0xC0) == 0x80;
      c = (c << 6) | (next & 0x3F);
    }
    if (!valid || c < kSmallest[extra] || c > 0x10FFFF) {
      out += char16_t(0xFFFD);
      // Only the lead byte is skipped, so decoding resumes at the very next byte.
      ++i;
      continue;
    }
    PutUtf16(out, c);
    i += extra + 1;
  }
  return out;
}

}  // namespace vx7z
