// CSkinRenderer: colour fills, gradients, lines, borders and clipping.
#include "render/SkinRenderer.h"

#include "render/GdiplusInclude.h"
#include "render/SystemImaging.h"
#include "resources/DibSection.h"

namespace Lomar {

void CSkinRenderer::draw_color(HDC dc, const CUIRect& rect, uint32_t color)
{
    // A colour whose alpha byte is zero (below 0x01000000) draws nothing; any other is filled with
    // GDI+ at its own alpha.
    if (!dc || color < 0x01000000u) return;
    Gdiplus::Graphics graphics(dc);
    Gdiplus::SolidBrush brush{Gdiplus::Color(color)};
    graphics.FillRectangle(&brush, rect.left, rect.top, rect.width(), rect.height());
}

void CSkinRenderer::draw_gradient(HDC dc, const CUIRect& rect, uint32_t color1, uint32_t color2, bool vertical,
                                  int /*steps*/)
{
    if (!dc) return;
    // The gradient's transparency is the mean of both alphas: 0xFF and 0x80 give 191. The alphas
    // are not interpolated across the fill.
    const unsigned alpha = (((color1 >> 24) & 0xFF) + ((color2 >> 24) & 0xFF)) / 2;
    if (alpha == 0) return;
    const SystemImaging& sys = system_imaging();
    // GradientFill comes from the system imaging table and may be absent, in which case nothing is
    // drawn.
    if (!sys.gradient_fill) return;
    const int w = rect.width(), h = rect.height();
    if (w <= 0 || h <= 0) return;

    HDC target = dc;
    HDC mem = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    int ox = rect.left, oy = rect.top;
    // A translucent gradient is first filled opaque into an offscreen 32-bit bitmap at origin 0,0,
    // then blended onto dc with the mean alpha as constant alpha.
    if (alpha < 255)
    {
        mem = CreateCompatibleDC(dc);
        uint32_t* bits = nullptr;
        bitmap = create_dib32(dc, w, h, false, &bits);
        if (!mem || !bitmap)
        {
            if (bitmap) DeleteObject(bitmap);
            if (mem) DeleteDC(mem);
            return;
        }
        old = SelectObject(mem, bitmap);
        target = mem;
        ox = 0;
        oy = 0;
    }

    TRIVERTEX v[2];
    v[0].x = ox;
    v[0].y = oy;
    // COLOR16 channels are 16-bit, so each 8-bit channel goes into the high byte: 0x12 becomes
    // 0x1200.
    v[0].Red = static_cast<COLOR16>(((color1 >> 16) & 0xFF) << 8);
    v[0].Green = static_cast<COLOR16>(((color1 >> 8) & 0xFF) << 8);
    v[0].Blue = static_cast<COLOR16>((color1 & 0xFF) << 8);
    v[0].Alpha = 0xFF00;
    // The second vertex is the exclusive bottom-right corner, so the fill covers w x h pixels.
    v[1].x = ox + w;
    v[1].y = oy + h;
    v[1].Red = static_cast<COLOR16>(((color2 >> 16) & 0xFF) << 8);
    v[1].Green = static_cast<COLOR16>(((color2 >> 8) & 0xFF) << 8);
    v[1].Blue = static_cast<COLOR16>((color2 & 0xFF) << 8);
    v[1].Alpha = 0xFF00;
    GRADIENT_RECT gr{0, 1};
    sys.gradient_fill(target, v, 2, &gr, 1, vertical ? GRADIENT_FILL_RECT_V : GRADIENT_FILL_RECT_H);

    if (mem)
    {
        // Without AlphaBlend the offscreen gradient is freed and nothing reaches dc.
        if (sys.alpha_blend)
            sys.alpha_blend(dc, rect.left, rect.top, w, h, mem, 0, 0, w, h,
                            BLENDFUNCTION{AC_SRC_OVER, 0, static_cast<BYTE>(alpha), 0});
        SelectObject(mem, old);
        DeleteObject(bitmap);
        DeleteDC(mem);
    }
}

void CSkinRenderer::draw_line(HDC dc, const CUIRect& rect, int width, uint32_t color, int pen_style)
{
    if (!dc) return;
    // Only the colour's RGB reaches the pen; rgb_of drops its alpha.
    LOGPEN lp{static_cast<UINT>(pen_style), POINT{width, 0}, rgb_of(color)};
    HPEN pen = CreatePenIndirect(&lp);
    if (!pen) return;
    HGDIOBJ old = SelectObject(dc, pen);
    POINT prev;
    // The previous current position is saved and put back, so a caller drawing with MoveToEx and
    // LineTo keeps its own.
    MoveToEx(dc, rect.left, rect.top, &prev);
    LineTo(dc, rect.right, rect.bottom);
    MoveToEx(dc, prev.x, prev.y, nullptr);
    SelectObject(dc, old);
    DeleteObject(pen);
}

void CSkinRenderer::draw_rect(HDC dc, const CUIRect& rect, int width, uint32_t color)
{
    if (!dc) return;
    Gdiplus::Graphics graphics(dc);
    Gdiplus::Pen pen(Gdiplus::Color(color), static_cast<Gdiplus::REAL>(width));
    // The inset pen keeps the stroke inside the rectangle, whose outline runs from left,top to
    // right - 1,bottom - 1.
    pen.SetAlignment(Gdiplus::PenAlignmentInset);
    graphics.DrawRectangle(&pen, rect.left, rect.top, rect.width() - 1, rect.height() - 1);
}

void CSkinRenderer::draw_round_rect(HDC dc, const CUIRect& rect, int width, int round_width, int /*round_height*/,
                                    uint32_t color)
{
    if (!dc) return;
    Gdiplus::Graphics graphics(dc);
    graphics.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
    const int x = rect.left, y = rect.top, w = rect.width() - 1, h = rect.height() - 1;
    // The radius is half of round_width; round_height is not read, so the corners are circular.
    const int r = round_width / 2;
    Gdiplus::GraphicsPath path;
    path.AddLine(x + r, y, x + w - r, y);
    // The path runs clockwise from the top edge, with each arc in a 2r square at its corner; when
    // r is 0 the four lines alone make a plain rectangle.
    if (r > 0) path.AddArc(x + w - 2 * r, y, 2 * r, 2 * r, 270, 90);
    path.AddLine(x + w, y + r, x + w, y + h - r);
    if (r > 0) path.AddArc(x + w - 2 * r, y + h - 2 * r, 2 * r, 2 * r, 0, 90);
    path.AddLine(x + w - r, y + h, x + r, y + h);
    if (r > 0) path.AddArc(x, y + h - 2 * r, 2 * r, 2 * r, 90, 90);
    path.AddLine(x, y + h - r, x, y + r);
    if (r > 0) path.AddArc(x, y, 2 * r, 2 * r, 180, 90);
    Gdiplus::Pen pen(Gdiplus::Color(color), static_cast<Gdiplus::REAL>(width));
    graphics.DrawPath(&pen, &path);
}

void CSkinRenderer::clip(HDC dc, const CUIRect& rect, RenderClip& saved)
{
    RECT box;
    GetClipBox(dc, &box);
    // The clip in force is saved only as its bounding box, which restore_clip selects back.
    saved.old_region = CreateRectRgnIndirect(&box);
    saved.region = CreateRectRgnIndirect(rect.as_rect());
    // RGN_AND intersects the new rectangle with the clip in force, so nested clips can only narrow
    // it.
    ExtSelectClipRgn(dc, saved.region, RGN_AND);
    saved.dc = dc;
    saved.rect = rect;
}

void CSkinRenderer::round_clip(HDC dc, const CUIRect& rect, int round_width, int round_height, RenderClip& saved)
{
    RECT box;
    GetClipBox(dc, &box);
    saved.old_region = CreateRectRgnIndirect(&box);
    saved.region = CreateRectRgnIndirect(rect.as_rect());
    // The rounded region is one pixel larger on the right and bottom than rect and is then
    // intersected with rect's own region.
    HRGN round = CreateRoundRectRgn(rect.left, rect.top, rect.right + 1, rect.bottom + 1, round_width, round_height);
    CombineRgn(saved.region, saved.region, round, RGN_AND);
    ExtSelectClipRgn(dc, saved.region, RGN_AND);
    saved.dc = dc;
    saved.rect = rect;
    // CombineRgn has written the result into saved.region, so the rounded region is no longer
    // needed.
    DeleteObject(round);
}

void CSkinRenderer::restore_clip(HDC dc, RenderClip& saved)
{
    // SelectClipRgn copies the region, so both saved handles can be deleted right away. Nulling
    // them means a second call selects no region and deletes nothing.
    SelectClipRgn(dc, saved.old_region);
    if (saved.old_region) DeleteObject(saved.old_region);
    if (saved.region) DeleteObject(saved.region);
    saved.old_region = nullptr;
    saved.region = nullptr;
}

} // namespace Lomar
