// UTF-16 and UTF-8 without loss. Windows file names are sequences of 16-bit units that need
// not be valid UTF-16; an unpaired surrogate is carried in UTF-8 as its own three-byte form
// (as WTF-8 does) and comes back as the same unit, so any path survives the round trip.
#pragma once

#include <cstdint>
#include <string>

namespace vx7z {

std::string Utf16ToUtf8(const std::u16string& s);
// Bytes that are not UTF-8 become U+FFFD.
std::u16string Utf8ToUtf16(const std::string& s);
// One code point (or a lone surrogate unit) appended in its UTF-8 form.
void AppendUtf8CodePoint(std::string& out, uint32_t c);

}  // namespace vx7z
