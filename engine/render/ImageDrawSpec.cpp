#include "render/ImageDrawSpec.h"

#include "core/AttributeValues.h"
#include "core/UIText.h"

namespace Lomar {

namespace {

int scaled(int value, int percent)
{
    if (percent == 100) return value;
    long long v = static_cast<long long>(value) * percent;
    // Round half away from zero, like MulDiv.
    return static_cast<int>(v >= 0 ? (v + 50) / 100 : (v - 50) / 100);
}

CUIRect scaled_rect(const CUIRect& r, int percent)
{
    return CUIRect(scaled(r.left, percent), scaled(r.top, percent), scaled(r.right, percent),
                   scaled(r.bottom, percent));
}

} // namespace

void ImageDrawSpec::parse(const wchar_t* draw, const wchar_t* modify, int scale_percent)
{
    draw_string = draw ? draw : L"";
    modify_string = modify ? modify : L"";
    image_name = draw_string;
    apply_string(draw_string, scale_percent);
    if (!modify_string.is_empty()) apply_string(modify_string, scale_percent);
}

void ImageDrawSpec::apply_string(const wchar_t* text, int scale_percent)
{
    using namespace attr;
    const wchar_t* p = text;
    while (*p != L'\0')
    {
        while (is_space(*p)) ++p;
        CUIString key;
        while (*p != L'\0' && *p != L'=' && !is_space(*p)) key += *p++;
        while (is_space(*p)) ++p;
        if (*p != L'=') return;
        ++p;
        while (is_space(*p)) ++p;
        if (*p != L'\'') return;
        ++p;
        CUIString value;
        while (*p != L'\0' && *p != L'\'') value += *p++;
        if (*p != L'\'') return;
        ++p;

        if (!value.is_empty())
        {
            if (key == L"file" || key == L"res")
                image_name = value;
            else if (key == L"restype")
                resource_type = value;
            else if (key == L"dest")
                dest = scaled_rect(read_rect(value), scale_percent);
            else if (key == L"source")
                source = scaled_rect(read_rect(value), scale_percent);
            else if (key == L"corner")
                corner = scaled_rect(read_rect(value), scale_percent);
            else if (key == L"mask")
                mask = read_color(value);
            else if (key == L"fade")
                fade = static_cast<uint8_t>(read_int(value));
            else if (key == L"hole")
                hole = read_bool(value);
            else if (key == L"xtiled")
                x_tiled = read_bool(value);
            else if (key == L"ytiled")
                y_tiled = read_bool(value);
            else if (key == L"hsl")
                hsl = read_bool(value);
            else if (key == L"size")
                size = read_size(value);
            else if (key == L"align")
                align = value;
            else if (key == L"padding")
                padding = scaled_rect(read_rect(value), scale_percent);
        }
        if (*p != L' ') return;
        ++p;
    }
}

} // namespace Lomar
