// CSkinRenderer: text, drawn by GDI or, for layered windows and "gdiplustext", by GDI+ through
// the window's cache of rasterised texts.
#include "render/SkinRenderer.h"

#include <cwchar>
#include <string>

#include "core/UIText.h"
#include "render/GdiplusText.h"
#include "render/SystemImaging.h"
#include "render/TextCache.h"

namespace Lomar {

// Reads the hex code after the first "&#x" marker: up to four characters are taken, one trailing
// space and then one trailing ';' are cut, and wcstol reads the rest in base 16, stopping at the
// first non-hex character. For "&#x4a ;" the four characters are "4a ;", the ';' goes and wcstol
// reads 0x4A. "&#x;" leaves nothing and gives 0, as do a null pointer and text without the marker.
wchar_t CSkinRenderer::glyph_from_entity(const wchar_t* text)
{
    if (!text) return 0;
    CUIString s(text);
    int pos = s.find(L"&#x");
    if (pos < 0) return 0;
    CUIString code = s.mid(pos + 3, 4);
    int n = code.length();
    if (n > 0 && code[n - 1] == L' ') code = code.left(--n);
    if (n > 0 && code[n - 1] == L';') code = code.left(--n);
    // The value is cut to one wchar_t, and a result of 0 means no glyph to draw_text.
    return static_cast<wchar_t>(std::wcstol(code, nullptr, 16));
}

void CSkinRenderer::draw_text_gdiplus(HDC dc, IRenderHost* host, CUIRect& rect, const wchar_t* text,
                                      uint32_t color, HFONT hfont, unsigned format)
{
    CUIString s(text);
    // Done before the DT_CALCRECT branch, so measuring, the cache key and drawing all use the same
    // string.
    s.replace(L"&&", L"&");
    const int hint = host->get_text_rendering_hint();
    if (format & DT_CALCRECT)
    {
        // When measuring, rect is replaced by the measured box, and nothing is drawn or cached.
        rect = measure_gdiplus_text(dc, hfont, hint, s, format, rect);
        return;
    }
    const int w = rect.width(), h = rect.height();
    if (w <= 0 || h <= 0 || s.is_empty()) return;
    const AlphaBlendFn blend_fn = system_imaging().alpha_blend;
    // Without AlphaBlend this returns before rasterising, so no bitmap is made that could not be
    // drawn.
    if (!blend_fn) return;
    // Width and height are part of the key, so the same text in a box of another size gets its own
    // entry.
    const CUIString key = CTextCache::key_of(hfont, color, format, w, h, hint, s);
    CTextCache& cache = host->text_cache();
    const CTextCache::Entry* e = cache.find(key);
    if (!e)
    {
        HBITMAP bitmap = rasterise_gdiplus_text(dc, hfont, hint, s, color, format, w, h);
        if (!bitmap) return;
        // The cache owns the bitmap from here on; insert may evict older entries but returns the
        // one it just stored.
        e = cache.insert(key, bitmap, w, h);
    }
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, e->bitmap);
    // The source covers the whole w x h bitmap, and AC_SRC_ALPHA with a constant alpha of 255
    // blends each premultiplied pixel by its own alpha.
    blend_fn(dc, rect.left, rect.top, w, h, mem, 0, 0, w, h, BLENDFUNCTION{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA});
    SelectObject(mem, old);
    DeleteDC(mem);
}

void CSkinRenderer::draw_text(HDC dc, IRenderHost* host, CUIRect& rect, const wchar_t* text, uint32_t color,
                              int font, unsigned format)
{
    if (!dc || !text || !host) return;
    std::wstring bound;
    if (format & DT_WORDBREAK)
    {
        bound = text;
        // The copy replaces the text only when bind_numbers_to_units reports a positive count;
        // otherwise the caller's string is drawn.
        if (bind_numbers_to_units(&bound[0]) > 0) text = bound.c_str();
    }
    HFONT hfont = host->get_font(font);
    // Layered windows and windows set to GDI+ text take the cached path and skip the GDI state
    // changes below.
    if (host->is_layered() || host->is_use_gdiplus_text())
    {
        draw_text_gdiplus(dc, host, rect, text, color, hfont, format);
        return;
    }

    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, rgb_of(color));
    HGDIOBJ old_font = SelectObject(dc, hfont);
    // A text with a marker draws only its one decoded code unit, so "ab&#xE601;cd" shows just
    // U+E601. A marker that decodes to 0, as in "&#x;", draws nothing at all because the second
    // branch excludes any text containing "&#x".
    if (wchar_t glyph = glyph_from_entity(text))
        DrawTextW(dc, &glyph, 1, rect.as_rect(), format);
    else if (CUIString(text).find(L"&#x") < 0)
        DrawTextW(dc, text, -1, rect.as_rect(), format);
    SelectObject(dc, old_font);
}

// Measures a single line with GetTextExtentPoint32W, with no word breaks and no marker decoding.
// Null arguments give a default CUISize, and the previous font is put back afterwards.
CUISize CSkinRenderer::text_size(HDC dc, IRenderHost* host, const wchar_t* text, int font)
{
    CUISize size;
    if (!dc || !text || !host) return size;
    HGDIOBJ old_font = SelectObject(dc, host->get_font(font));
    SetBkMode(dc, TRANSPARENT);
    SIZE sz{0, 0};
    GetTextExtentPoint32W(dc, text, static_cast<int>(std::wcslen(text)), &sz);
    SelectObject(dc, old_font);
    return CUISize(sz.cx, sz.cy);
}

} // namespace Lomar
