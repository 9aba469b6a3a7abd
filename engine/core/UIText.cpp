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

} // namespace Lomar
