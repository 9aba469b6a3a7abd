/*
 * Case-insensitive ordering by folded 16-bit code units, where a null text counts as empty except
 * in equals_no_case, and an in-place pass that joins numbers to their units.
 */
#include "core/UIText.h"

namespace Lomar {

int compare_no_case(const wchar_t* a, const wchar_t* b)
{
    if (a == nullptr) a = L"";
    if (b == nullptr) b = L"";
    for (int i = 0;; ++i)
    {
        const unsigned x = static_cast<unsigned>(fold_lower(a[i])) & 0xFFFFu;
        const unsigned y = static_cast<unsigned>(fold_lower(b[i])) & 0xFFFFu;
        if (x != y) return x < y ? -1 : 1;
        if (x == 0) return 0;
    }
}

bool equals_no_case(const wchar_t* a, const wchar_t* b)
{
    return a != nullptr && b != nullptr && compare_no_case(a, b) == 0;
}

int bind_numbers_to_units(wchar_t* text)
{
    if (!text || !*text) return 0;
    int bound = 0;
    // Starting at index 1 and stopping before the last unit means each space checked has both
    // neighbours. In "50 %" only index 2 is checked.
    for (wchar_t* p = text + 1; *p && p[1]; ++p)
    {
        const wchar_t next = p[1];
        const bool unit = (next >= L'A' && next <= L'Z') || (next >= L'a' && next <= L'z') || next == L'%';
        if (*p == L' ' && p[-1] >= L'0' && p[-1] <= L'9' && unit)
        {
            *p = 0x00A0;
            ++bound;
        }
    }
    return bound;
}

} // namespace Lomar
