// Value syntax of skin attributes and image strings: decimal integers, lists of numbers,
// hexadecimal colours and booleans. Every reader takes a null value as the empty text.
#pragma once

#include <cstdint>

#include "core/UIRect.h"

namespace Lomar {
namespace attr {

// A decimal integer; what follows the digits is ignored.
long read_int(const wchar_t* value);
// 0xAARRGGBB written in hexadecimal with an optional leading '#'; with skip_leading_blanks,
// control characters and spaces in front are passed over first.
uint32_t read_color(const wchar_t* value, bool skip_leading_blanks = false);
// True when the value is "true" in any letter case.
bool read_bool(const wchar_t* value);
// Up to four decimal numbers, each followed by exactly one separator character; a missing
// separator ends the list and the numbers not read stay 0.
CUIRect read_rect(const wchar_t* value);
// Two decimal numbers separated by one character.
CUISize read_size(const wchar_t* value);
bool has_comma(const wchar_t* value);

} // namespace attr
} // namespace Lomar
