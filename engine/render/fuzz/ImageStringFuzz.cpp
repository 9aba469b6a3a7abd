// libFuzzer target: any bytes as an image string of a skin (UTF-8), optionally followed by a NUL
// and a modify string. The pair, and the pairs that join to the same text, are parsed at a
// scale the input's length picks, each once directly and once through one window's cache of
// parsed strings; the cache must hand out the very spec a direct parse gives, on a miss and on
// the hit that follows.
#include "render/DrawSpecTable.h"
#include "render/ImageDrawSpec.h"
#include "zip/Utf8.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace Lomar;

namespace {

std::vector<wchar_t> to_text(const char* bytes, size_t count)
{
    std::vector<wchar_t> text(utf8_to_utf16(bytes, count, nullptr, 0) + 1, L'\0');
    utf8_to_utf16(bytes, count, text.data(), text.size() - 1);
    return text;
}

bool same_text(const CUIString& a, const CUIString& b) { return a == b.data(); }

bool same(const ImageDrawSpec& a, const ImageDrawSpec& b)
{
    return same_text(a.draw_string, b.draw_string) && same_text(a.modify_string, b.modify_string) &&
           same_text(a.image_name, b.image_name) && same_text(a.resource_type, b.resource_type) && a.dest == b.dest &&
           a.source == b.source && a.corner == b.corner && a.mask == b.mask && a.fade == b.fade && a.hole == b.hole &&
           a.x_tiled == b.x_tiled && a.y_tiled == b.y_tiled && a.hsl == b.hsl && a.size == b.size &&
           a.padding == b.padding && same_text(a.align, b.align);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    const char* bytes = reinterpret_cast<const char*>(data);
    const char* nul = static_cast<const char*>(std::memchr(bytes, 0, size));
    const size_t draw_bytes = nul ? static_cast<size_t>(nul - bytes) : size;
    std::vector<wchar_t> draw = to_text(bytes, draw_bytes);
    std::vector<wchar_t> modify = nul ? to_text(nul + 1, size - draw_bytes - 1) : std::vector<wchar_t>();
    const wchar_t* modify_text = nul ? modify.data() : nullptr;
    static const int kScales[] = {100, 125, 150, 200};
    const int scale = kScales[size % 4];

    std::vector<wchar_t> joined(draw.begin(), draw.end() - 1);
    if (modify_text)
        joined.insert(joined.end(), modify.begin(), modify.end() - 1);
    joined.push_back(L'\0');
    struct Pair
    {
        const wchar_t* draw;
        const wchar_t* modify;
    } const pairs[] = {
        {draw.data(), modify_text}, {joined.data(), nullptr}, {L"", joined.data()}, {draw.data(), nullptr}};

    CDrawSpecTable table;
    const ImageDrawSpec* cached[4] = {};
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 4; ++i)
        {
            const Pair& pair = pairs[i];
            const ImageDrawSpec* spec = table.get(pair.draw, pair.modify, scale);
            if (pair.draw[0] == L'\0' && (!pair.modify || pair.modify[0] == L'\0'))
            {
                if (spec)
                    std::abort();   // an empty pair has no spec
                continue;
            }
            ImageDrawSpec direct;
            direct.parse(pair.draw, pair.modify, scale);
            if (!spec || !same(*spec, direct) || (round == 1 && spec != cached[i]))
                std::abort();
            cached[i] = spec;
        }
    return 0;
}
