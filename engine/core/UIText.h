// Character and text helpers every part of the engine shares: white space, letter case and
// case-insensitive comparison. Letter case is folded for ASCII letters only, as the platform's
// _wcsicmp and _wcslwr do in the "C" locale, so the result is the same on every host.
#pragma once

namespace Lomar {

// Any code unit from 1 to 32 (space, tab, line breaks and the other control characters).
inline bool is_space(wchar_t c) { return c != 0 && static_cast<unsigned>(c) <= 32; }

// The white space of Unicode beyond ASCII: next line, no-break space, ogham space, the spaces
// U+2000 to U+200A, line and paragraph separators, narrow no-break, medium mathematical and
// ideographic (full-width) space.
inline bool is_unicode_space(wchar_t c)
{
    const unsigned u = static_cast<unsigned>(c);
    return u == 0x85 || u == 0xA0 || u == 0x1680 || (u >= 0x2000 && u <= 0x200A) || u == 0x2028 || u == 0x2029 ||
           u == 0x202F || u == 0x205F || u == 0x3000;
}

// 'A'..'Z' to 'a'..'z'; every other code unit unchanged.
inline wchar_t fold_lower(wchar_t c)
{
    return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

// Case-insensitive order by 16-bit code unit: -1, 0 or 1. A null text is the empty text.
int compare_no_case(const wchar_t* a, const wchar_t* b);

// True when both texts are present and equal but for letter case.
bool equals_no_case(const wchar_t* a, const wchar_t* b);

// Turns, in place, each space between a digit and a unit (an ASCII letter or '%') into a
// no-break space, so that wrapped text never leaves "4.0" at a line's end and "MB" on the next.
// Returns how many it turned.
int bind_numbers_to_units(wchar_t* text);

} // namespace Lomar
