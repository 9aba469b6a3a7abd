/*
 * Parses image strings made of key='value' pairs into an ImageDrawSpec. parse keeps both strings
 * and applies the draw string and then the modify string over the same fields, so a key in modify
 * overrides the draw string's value. Rect and size values are scaled by scale_percent through the
 * dpi helpers as they are read.
 */
#include "render/ImageDrawSpec.h"

#include "core/AttributeValues.h"
#include "core/DpiScale.h"
#include "core/UIText.h"

#include <cwchar>

namespace Lomar {

namespace {

CUIRect scaled_rect(const CUIRect& r, int percent) { return dpi::scale_edges(r, percent); }

} // namespace

void ImageDrawSpec::parse(const wchar_t* draw, const wchar_t* modify, int scale_percent)
{
    draw_string = draw ? draw : L"";
    modify_string = modify ? modify : L"";
    // A bare name such as a.png has no '=' after its first word, so apply_string stops at once and
    // the whole draw string stays the image name.
    image_name = draw_string;
    apply_string(draw_string, scale_percent);
    if (!modify_string.is_empty()) apply_string(modify_string, scale_percent);
}

void ImageDrawSpec::apply_string(const wchar_t* text, int scale_percent)
{
    using namespace attr;
    // Keys and values are read as ranges of the text and copied once, so a string is parsed
    // in time linear in its length, however long its values are.
    const wchar_t* p = text;
    while (*p != L'\0')
    {
        while (is_space(*p)) ++p;
        const wchar_t* key = p;
        while (*p != L'\0' && *p != L'=' && !is_space(*p)) ++p;
        const size_t key_length = static_cast<size_t>(p - key);
        while (is_space(*p)) ++p;
        // Parsing stops at the first malformed pair, and fields set by earlier pairs are kept.
        if (*p != L'=') return;
        ++p;
        while (is_space(*p)) ++p;
        if (*p != L'\'') return;
        const wchar_t* value_start = ++p;
        while (*p != L'\0' && *p != L'\'') ++p;
        if (*p != L'\'') return;
        const int value_length = static_cast<int>(p - value_start);
        ++p;

        // An empty value such as file='' changes nothing; keys that match no name below are
        // skipped too.
        if (value_length > 0)
        {
            // Lengths are compared first, so a key such as filex never matches file.
            auto is = [key, key_length](const wchar_t* name) {
                return std::wcslen(name) == key_length && std::wcsncmp(key, name, key_length) == 0;
            };
            const CUIString value(value_start, value_length);
            if (is(L"file") || is(L"res"))
                image_name = value;
            else if (is(L"restype"))
                resource_type = value;
            else if (is(L"dest"))
                dest = scaled_rect(read_rect(value), scale_percent);
            else if (is(L"source"))
                source = scaled_rect(read_rect(value), scale_percent);
            else if (is(L"corner"))
                corner = scaled_rect(read_rect(value), scale_percent);
            else if (is(L"mask"))
                mask = read_color(value);
            else if (is(L"fade"))
                fade = static_cast<uint8_t>(read_int(value));
            else if (is(L"hole"))
                hole = read_bool(value);
            else if (is(L"xtiled"))
                x_tiled = read_bool(value);
            else if (is(L"ytiled"))
                y_tiled = read_bool(value);
            else if (is(L"hsl"))
                hsl = read_bool(value);
            else if (is(L"size"))
                size = dpi::scale_size(read_size(value), scale_percent);
            else if (is(L"align"))
                align = value;
            else if (is(L"padding"))
                padding = scaled_rect(read_rect(value), scale_percent);
        }
        // Pairs must be separated by exactly one space; any other character after a closing quote
        // ends the parse, as the end of the text does.
        if (*p != L' ') return;
        ++p;
    }
}

} // namespace Lomar
