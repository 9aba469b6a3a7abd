/*
 * Measures and rasterises text with GDI+, using a font built from the GDI font's LOGFONT with its
 * face name replaced by the family GDI actually selected for it. Both public functions first
 * select the font into the DC, because substituted_logfont reads the outline metrics of the DC's
 * current font. They then build the GDI+ font and a string format from the DrawText flags. The old
 * font goes back only after the GDI+ objects have gone out of scope. The caller owns the returned
 * bitmap, and each string format is deleted by the function that made it.
 */
#include "render/GdiplusText.h"

#include <cwchar>
#include <vector>

#include "render/GdiplusInclude.h"
#include "resources/DibSection.h"

namespace Lomar {

namespace {

// The LOGFONT of the font with the face name GDI selected for it (dc has the font selected).
LOGFONTW substituted_logfont(HDC dc, HFONT hfont)
{
    LOGFONTW lf{};
    // The caller's LOGFONT is what every failure below returns; only lfFaceName is ever replaced.
    GetObjectW(hfont, sizeof lf, &lf);
    // A call with no buffer returns the size the metrics need, including the strings stored after
    // the structure.
    UINT size = GetOutlineTextMetricsW(dc, 0, nullptr);
    if (size < sizeof(OUTLINETEXTMETRICW)) return lf;
    std::vector<BYTE> buffer(size);
    auto* metrics = reinterpret_cast<OUTLINETEXTMETRICW*>(buffer.data());
    if (GetOutlineTextMetricsW(dc, size, metrics) == 0) return lf;
    // otmpFamilyName holds an offset from the start of the buffer, not a pointer, so it is checked
    // against size before use.
    size_t offset = reinterpret_cast<size_t>(metrics->otmpFamilyName);
    if (offset == 0 || offset + sizeof(wchar_t) > size) return lf;
    const wchar_t* family = reinterpret_cast<const wchar_t*>(buffer.data() + offset);
    size_t room = (size - offset) / sizeof(wchar_t);
    // The scan stops at the end of the buffer, so an unterminated name can never be read past it.
    size_t n = 0;
    while (n < room && family[n] != L'\0') ++n;
    // The name must be non-empty, terminated inside the buffer and fit lfFaceName with its
    // terminator: with LF_FACESIZE 32, up to 31 characters.
    if (n == 0 || n >= room || n >= LF_FACESIZE) return lf;
    std::wmemcpy(lf.lfFaceName, family, n);
    lf.lfFaceName[n] = L'\0';
    return lf;
}

// The string format for DrawText flags: ellipsis, no clipping, single line and alignments.
Gdiplus::StringFormat* make_format(unsigned format)
{
    // The clone belongs to the caller, which deletes it after measuring or drawing.
    Gdiplus::StringFormat* fmt = Gdiplus::StringFormat::GenericTypographic()->Clone();
    if (format & DT_END_ELLIPSIS) fmt->SetTrimming(Gdiplus::StringTrimmingEllipsisCharacter);
    int flags = fmt->GetFormatFlags();
    if (format & DT_NOCLIP) flags |= Gdiplus::StringFormatFlagsNoClip;
    if (format & DT_SINGLELINE) flags |= Gdiplus::StringFormatFlagsNoWrap;
    fmt->SetFormatFlags(flags);
    // DT_CENTER wins over DT_RIGHT; with neither flag, text starts at the near edge, and the same
    // order holds for DT_VCENTER and DT_BOTTOM.
    fmt->SetAlignment((format & DT_CENTER)  ? Gdiplus::StringAlignmentCenter
                      : (format & DT_RIGHT) ? Gdiplus::StringAlignmentFar
                                            : Gdiplus::StringAlignmentNear);
    fmt->SetLineAlignment((format & DT_VCENTER)  ? Gdiplus::StringAlignmentCenter
                          : (format & DT_BOTTOM) ? Gdiplus::StringAlignmentFar
                                                 : Gdiplus::StringAlignmentNear);
    return fmt;
}

void prepare(Gdiplus::Graphics& g, int rendering_hint)
{
    // Only hints 1 to 5 pass through; any other value falls back to 0, the system default.
    g.SetTextRenderingHint(
        static_cast<Gdiplus::TextRenderingHint>(rendering_hint >= 1 && rendering_hint <= 5 ? rendering_hint : 0));
    g.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
    g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
}

} // namespace

CUIRect measure_gdiplus_text(HDC dc, HFONT font, int rendering_hint, const wchar_t* text, unsigned format,
                             const CUIRect& box)
{
    CUIRect result = box;
    HGDIOBJ old_font = SelectObject(dc, font);
    {
        // The scope ends the Graphics, font and format before the old font is selected back into
        // the DC.
        Gdiplus::Graphics graphics(dc);
        prepare(graphics, rendering_hint);
        const LOGFONTW lf = substituted_logfont(dc, font);
        Gdiplus::Font gfont(dc, &lf);
        Gdiplus::StringFormat* fmt = make_format(format);
        Gdiplus::RectF bounds;
        graphics.MeasureString(text, -1, &gfont,
                               Gdiplus::RectF(static_cast<Gdiplus::REAL>(box.left), static_cast<Gdiplus::REAL>(box.top),
                                              static_cast<Gdiplus::REAL>(box.width()),
                                              static_cast<Gdiplus::REAL>(box.height())),
                               fmt, &bounds);
        // The measured size is added to the box's origin plus one and truncated: left 10 and width
        // 42.6 give right 53.
        result.right = static_cast<int32_t>(box.left + bounds.Width + 1);
        result.bottom = static_cast<int32_t>(box.top + bounds.Height + 1);
        delete fmt;
    }
    SelectObject(dc, old_font);
    return result;
}

HBITMAP rasterise_gdiplus_text(HDC dc, HFONT font, int rendering_hint, const wchar_t* text, uint32_t color,
                               unsigned format, int width, int height)
{
    // GDI+ draws straight into the DIB section's rows, which start out transparent black: no
    // clearing, no copy, one DrawString.
    uint32_t* bits = nullptr;
    // bits receives the DIB's pixel rows, which the GDI+ bitmap below writes into directly.
    HBITMAP bitmap = create_dib32(dc, width, height, true, &bits);
    if (!bitmap) return nullptr;
    HGDIOBJ old_font = SelectObject(dc, font);   // the substitute lookup reads the selected font
    Gdiplus::Status status;
    {
        // A stride of width * 4 matches 32-bit pixels, and the canvas draws into the DIB's memory
        // rather than its own.
        Gdiplus::Bitmap canvas(width, height, width * 4, PixelFormat32bppPARGB, reinterpret_cast<BYTE*>(bits));
        Gdiplus::Graphics g(&canvas);
        prepare(g, rendering_hint);
        const LOGFONTW lf = substituted_logfont(dc, font);
        Gdiplus::Font gfont(dc, &lf);
        // The red, green and blue bytes come from their 0xRRGGBB positions; the colour's own alpha
        // byte is ignored and 0xFE used.
        Gdiplus::SolidBrush brush(Gdiplus::Color(0xFE, (color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF));
        Gdiplus::StringFormat* fmt = make_format(format);
        status = g.DrawString(text, -1, &gfont,
                              Gdiplus::RectF(0, 0, static_cast<Gdiplus::REAL>(width), static_cast<Gdiplus::REAL>(height)),
                              fmt, &brush);
        // The synchronous flush puts every pixel into the DIB before the canvas and graphics go
        // out of scope.
        g.Flush(Gdiplus::FlushIntentionSync);
        delete fmt;
    }
    SelectObject(dc, old_font);
    // After a failed DrawString the bitmap is freed and null returned, so the caller gets either a
    // drawn bitmap or nothing.
    if (status != Gdiplus::Ok)
    {
        DeleteObject(bitmap);
        return nullptr;
    }
    return bitmap;
}

} // namespace Lomar
