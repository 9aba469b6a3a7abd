#include "render/DrawSpecTable.h"

#include <cwchar>

namespace Lomar {

CDrawSpecTable::~CDrawSpecTable() { remove_all(); }

const ImageDrawSpec* CDrawSpecTable::get(const wchar_t* draw, const wchar_t* modify, int scale_percent)
{
    if (!draw) draw = L"";
    if (!modify) modify = L"";
    if (draw[0] == L'\0' && modify[0] == L'\0') return nullptr;
    // The draw string's length leads the key: "a" + "bc" and "ab" + "c" are different pairs.
    CUIString key;
    key.small_format(L"%u:", static_cast<unsigned>(std::wcslen(draw)));
    key += draw;
    key += modify;
    if (void* hit = m_specs.find(key)) return static_cast<const ImageDrawSpec*>(hit);
    ImageDrawSpec* spec = new ImageDrawSpec;
    spec->parse(draw, modify, scale_percent);
    m_specs.insert(key, spec);
    return spec;
}

void CDrawSpecTable::remove_all() { delete_values<ImageDrawSpec>(m_specs); }

} // namespace Lomar
