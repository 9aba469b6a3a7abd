/*
 * Turns skin attribute text into integers, colours, booleans, rectangles and sizes, with zero
 * results for a null string. The rectangle and size readers step through a list with read_long,
 * which returns where wcstol stopped so the caller can skip exactly one separator.
 */
#include "core/AttributeValues.h"

#include <cwchar>

#include "core/UIText.h"

namespace Lomar {
namespace attr {

namespace {

// Reads one decimal number from p; returns where reading stopped.
const wchar_t* read_long(const wchar_t* p, long* out)
{
    wchar_t* end = nullptr;
    *out = std::wcstol(p, &end, 10);
    return end;
}

} // namespace

long read_int(const wchar_t* value) { return value ? std::wcstol(value, nullptr, 10) : 0; }

uint32_t read_color(const wchar_t* value, bool skip_leading_blanks)
{
    if (!value) return 0;
    if (skip_leading_blanks)
        while (*value != L'\0' && *value <= L' ') ++value;
    // "#" is tested only at the first character. With skipping off, wcstoul passes a leading blank
    // itself but then stops at "#", so " #FF112233" reads as 0.
    if (*value == L'#') ++value;
    return static_cast<uint32_t>(std::wcstoul(value, nullptr, 16));
}

bool read_bool(const wchar_t* value) { return equals_no_case(value, L"true"); }

CUIRect read_rect(const wchar_t* value)
{
    if (!value) return CUIRect();
    long v[4] = {0, 0, 0, 0};
    const wchar_t* p = value;
    for (int i = 0; i < 4; ++i)
    {
        p = read_long(p, &v[i]);
        if (*p == L'\0') break;   // a missing separator ends the list; the rest stay 0
        ++p;
    }
    return CUIRect(static_cast<int32_t>(v[0]), static_cast<int32_t>(v[1]), static_cast<int32_t>(v[2]),
                   static_cast<int32_t>(v[3]));
}

CUISize read_size(const wchar_t* value)
{
    if (!value) return CUISize();
    long cx = 0, cy = 0;
    const wchar_t* p = read_long(value, &cx);
    // Reached only when a character follows the first number. Exactly one separator is skipped, so
    // "10,20" gives 10 × 20 and "10" gives 10 × 0.
    if (*p != L'\0') read_long(p + 1, &cy);
    return CUISize(static_cast<int32_t>(cx), static_cast<int32_t>(cy));
}

bool has_comma(const wchar_t* value) { return value && std::wcschr(value, L',') != nullptr; }

} // namespace attr
} // namespace Lomar
