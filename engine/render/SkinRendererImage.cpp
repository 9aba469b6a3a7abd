// CSkinRenderer: image strings placed in their item and drawn as a nine grid.
#include "render/SkinRenderer.h"

#include <algorithm>

#include "render/SystemImaging.h"

namespace Lomar {

namespace {

// Draws one piece of the nine grid, blended or copied. Pieces with no extent are skipped:
// a negative size would make StretchBlt mirror the image.
struct PieceDrawer
{
    // The target DC, and a memory DC with the image selected.
    HDC dc;
    HDC mem;
    // True when the image's alpha must be kept or fade is below 255; every piece then goes through
    // AlphaBlend.
    bool blended;
    BLENDFUNCTION blend;
    // AlphaBlend from the system imaging table; when it is null, blended pieces are not drawn at
    // all.
    AlphaBlendFn alpha_blend;

    // Same-size unblended pieces use BitBlt, the rest StretchBlt under the HALFTONE mode set by
    // draw_bitmap.
    void stretch(int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh) const
    {
        if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
        if (blended)
        {
            if (alpha_blend) alpha_blend(dc, dx, dy, dw, dh, mem, sx, sy, sw, sh, blend);
        }
        else if (dw == sw && dh == sh)
            BitBlt(dc, dx, dy, dw, dh, mem, sx, sy, SRCCOPY);
        else
            StretchBlt(dc, dx, dy, dw, dh, mem, sx, sy, sw, sh, SRCCOPY);
    }
    void piece(const CUIRect& d, int sx, int sy, int sw, int sh, const CUIRect& paint) const
    {
        // Pieces wholly outside the paint rectangle are skipped before any blit.
        if (!rects_intersect(d, paint)) return;
        stretch(d.left, d.top, d.width(), d.height(), sx, sy, sw, sh);
    }
};

} // namespace

bool CSkinRenderer::draw_image_string(HDC dc, IRenderHost* host, const CUIRect& item, const CUIRect& paint,
                                      const wchar_t* draw, const wchar_t* modify, HINSTANCE module)
{
    if (!dc || !host) return false;
    // The host caches parsed specs; when both draw and modify are empty it returns null, which is
    // reported here as nothing drawn.
    const ImageDrawSpec* spec = host->get_draw_spec(draw, modify);
    if (!spec) return false;
    return draw_image_spec(dc, host, item, paint, *spec, module);
}

CUIRect CSkinRenderer::place_image(const CUIRect& item, const ImageDrawSpec& spec)
{
    // A non-zero spec.dest is read relative to the item's top-left corner: item 100,50,300,150
    // with dest 10,5,60,25 gives 110,55,160,75.
    CUIRect dest = item;
    const CUIRect& d = spec.dest;
    if (d.left != 0 || d.top != 0 || d.right != 0 || d.bottom != 0)
        dest = CUIRect(item.left + d.left, item.top + d.top, item.left + d.right, item.top + d.bottom);

    const int cx = spec.size.cx, cy = spec.size.cy;
    // Size applies only when both sides are positive, and an axis whose align word is missing
    // keeps the edges worked out above.
    if (cx > 0 && cy > 0)
    {
        const CUIString& a = spec.align;
        // Words are found as substrings, and the first hit in each group wins, in the order left,
        // center, right. With item 100..300 and cx 40, center gives left 100 + (200 - 40) / 2 =
        // 180 and right 220.
        if (a.find(L"left") >= 0)
            dest.left = item.left, dest.right = item.left + cx;
        else if (a.find(L"center") >= 0)
            dest.left = item.left + (item.width() - cx) / 2, dest.right = dest.left + cx;
        else if (a.find(L"right") >= 0)
            dest.left = item.right - cx, dest.right = dest.left + cx;

        if (a.find(L"top") >= 0)
            dest.top = item.top, dest.bottom = item.top + cy;
        else if (a.find(L"vcenter") >= 0)
            dest.top = item.top + (item.height() - cy) / 2, dest.bottom = dest.top + cy;
        else if (a.find(L"bottom") >= 0)
            dest.top = item.bottom - cy, dest.bottom = dest.top + cy;

        // Padding moves the image by left minus right and top minus bottom, so padding='4,0,0,0'
        // shifts it four pixels right.
        dest.offset(spec.padding.left - spec.padding.right, spec.padding.top - spec.padding.bottom);
        // Only the right and bottom edges are clamped to the item.
        if (dest.right > item.right) dest.right = item.right;
        if (dest.bottom > item.bottom) dest.bottom = item.bottom;
    }
    return dest;
}

bool CSkinRenderer::draw_image_spec(HDC dc, IRenderHost* host, const CUIRect& item, const CUIRect& paint,
                                    const ImageDrawSpec& spec, HINSTANCE module)
{
    if (!dc || !host) return false;
    CUIRect dest = place_image(item, spec);
    // Placement is worked out first; draw_image then looks the image up, clamps the source and
    // draws.
    return draw_image(dc, host, item, paint, spec.image_name, spec.resource_type, dest, spec.source, spec.corner,
                      spec.mask, spec.fade, spec.hole, spec.x_tiled, spec.y_tiled, module);
}

bool CSkinRenderer::draw_image(HDC dc, IRenderHost* host, const CUIRect& item, const CUIRect& paint,
                               const wchar_t* name, const wchar_t* type, const CUIRect& dest, const CUIRect& source,
                               const CUIRect& corner, uint32_t mask, uint8_t fade, bool hole, bool x_tiled,
                               bool y_tiled, HINSTANCE module)
{
    // A missing or empty name is a failure; an empty type is passed to the host as null.
    if (!dc || !host || !name || !*name) return false;
    ImageView image;
    if (!host->lookup_image(name, (type && *type) ? type : nullptr, mask, module, image)) return false;

    CUIRect src = source;
    // An all-zero source means the whole image, and any source is clamped to the image's width and
    // height.
    if (src.left == 0 && src.top == 0 && src.right == 0 && src.bottom == 0)
        src = CUIRect(0, 0, image.width, image.height);
    if (src.right > image.width) src.right = image.width;
    if (src.bottom > image.height) src.bottom = image.height;

    // A destination outside the item or the paint rectangle still returns true: the result only
    // says the image was found.
    if (!rects_intersect(dest, item)) return true;
    if (rects_intersect(dest, paint))
    {
        // A layered window needs alpha kept even for an opaque image, as does any image with its
        // own alpha.
        bool use_alpha = host->is_layered() || image.has_alpha;
        // An opaque image copied unscaled already carries alpha 255: blending it over the layered
        // frame gives the same pixels as the plain copy, at a fraction of the cost.
        if (use_alpha && !image.has_alpha && fade == 255 && corner.left == 0 && corner.top == 0 &&
            corner.right == 0 && corner.bottom == 0 && dest.width() == src.width() && dest.height() == src.height())
            use_alpha = false;
        draw_bitmap(dc, image.bitmap, dest, paint, src, corner, use_alpha, fade, hole, x_tiled, y_tiled);
    }
    return true;
}

void CSkinRenderer::draw_bitmap(HDC dc, HBITMAP bitmap, const CUIRect& d, const CUIRect& paint, const CUIRect& s,
                                const CUIRect& c, bool use_alpha, uint8_t fade, bool hole, bool x_tiled,
                                bool y_tiled)
{
    if (!dc || !bitmap) return;
    HDC mem = CreateCompatibleDC(dc);
    if (!mem) return;
    HGDIOBJ old_bitmap = SelectObject(mem, bitmap);
    // HALFTONE smooths the scaled StretchBlt pieces.
    SetStretchBltMode(dc, HALFTONE);

    // Blending uses the image's per-pixel alpha (AC_SRC_ALPHA) with fade as the constant alpha.
    PieceDrawer draw{dc, mem, use_alpha || fade != 255, BLENDFUNCTION{AC_SRC_OVER, 0, fade, AC_SRC_ALPHA},
                     system_imaging().alpha_blend};

    // An unblended, unscaled image without corners is copied in one BitBlt of just the part inside
    // paint, with the source moved by the same amount: dest left 100, part left 130 and source
    // left 0 read from source x 30.
    if (!draw.blended && d.width() == s.width() && d.height() == s.height() && c.left == 0 && c.top == 0 &&
        c.right == 0 && c.bottom == 0)
    {
        CUIRect part;
        if (intersect_rect(part, d, paint))
            BitBlt(dc, part.left, part.top, part.width(), part.height(), mem, s.left + part.left - d.left,
                   s.top + part.top - d.top, SRCCOPY);
    }
    else
    {
        // With hole set, the centre stays empty and only the border pieces below are drawn.
        if (!hole)
        {
            // The centre is the destination and source rectangles less the corner widths; a source
            // centre with no positive width or height is not drawn.
            CUIRect dc_rect(d.left + c.left, d.top + c.top, d.right - c.right, d.bottom - c.bottom);
            const int sl = s.left + c.left, st = s.top + c.top;
            const int sw = s.right - s.left - c.left - c.right, sh = s.bottom - s.top - c.top - c.bottom;
            if (rects_intersect(dc_rect, paint) && sw > 0 && sh > 0)
            {
                const int dw = dc_rect.width(), dh = dc_rect.height();
                if (!x_tiled && !y_tiled)
                    draw.stretch(dc_rect.left, dc_rect.top, dw, dh, sl, st, sw, sh);
                else if (x_tiled && !y_tiled)
                {
                    // Tiles are laid at source size and the last one is cut: dw 100 and sw 30 give
                    // four tiles, the last 10 wide and read unscaled from the source's first 10
                    // columns.
                    const int count = (dw + sw - 1) / sw;
                    for (int i = 0; i < count; ++i)
                    {
                        const int x = dc_rect.left + i * sw;
                        const int w = std::min(sw, dc_rect.right - x);
                        draw.stretch(x, dc_rect.top, w, dh, sl, st, w, sh);
                    }
                }
                else if (!x_tiled && y_tiled)
                {
                    // The same as the horizontal case, down the rows: each tile keeps the source
                    // height, and the last is cut at the bottom.
                    const int count = (dh + sh - 1) / sh;
                    for (int i = 0; i < count; ++i)
                    {
                        const int y = dc_rect.top + i * sh;
                        const int h = std::min(sh, dc_rect.bottom - y);
                        draw.stretch(dc_rect.left, y, dw, h, sl, st, sw, h);
                    }
                }
                else
                {
                    // With both axes tiled, a grid of cols x rows tiles is laid, each cropped at
                    // the right and bottom edges.
                    const int cols = (dw + sw - 1) / sw, rows = (dh + sh - 1) / sh;
                    for (int j = 0; j < rows; ++j)
                        for (int i = 0; i < cols; ++i)
                        {
                            const int x = dc_rect.left + i * sw, y = dc_rect.top + j * sh;
                            const int w = std::min(sw, dc_rect.right - x), h = std::min(sh, dc_rect.bottom - y);
                            draw.stretch(x, y, w, h, sl, st, w, h);
                        }
                }
            }
        }

        // Corners are drawn at corner size, and only when both of their widths are positive. Edges
        // are stretched over the span between their corners from the source band of the same
        // width.
        const int inner_w = s.right - s.left - c.left - c.right;
        const int inner_h = s.bottom - s.top - c.top - c.bottom;
        if (c.left > 0 && c.top > 0)
            draw.piece(CUIRect(d.left, d.top, d.left + c.left, d.top + c.top), s.left, s.top, c.left, c.top, paint);
        if (c.top > 0)
            draw.piece(CUIRect(d.left + c.left, d.top, d.right - c.right, d.top + c.top), s.left + c.left, s.top,
                       inner_w, c.top, paint);
        if (c.right > 0 && c.top > 0)
            draw.piece(CUIRect(d.right - c.right, d.top, d.right, d.top + c.top), s.right - c.right, s.top, c.right,
                       c.top, paint);
        // Side pieces span the destination height between the top and bottom corners.
        if (c.left > 0)
            draw.piece(CUIRect(d.left, d.top + c.top, d.left + c.left, d.bottom - c.bottom), s.left, s.top + c.top,
                       c.left, inner_h, paint);
        if (c.right > 0)
            draw.piece(CUIRect(d.right - c.right, d.top + c.top, d.right, d.bottom - c.bottom), s.right - c.right,
                       s.top + c.top, c.right, inner_h, paint);
        if (c.left > 0 && c.bottom > 0)
            draw.piece(CUIRect(d.left, d.bottom - c.bottom, d.left + c.left, d.bottom), s.left, s.bottom - c.bottom,
                       c.left, c.bottom, paint);
        if (c.bottom > 0)
            draw.piece(CUIRect(d.left + c.left, d.bottom - c.bottom, d.right - c.right, d.bottom), s.left + c.left,
                       s.bottom - c.bottom, inner_w, c.bottom, paint);
        if (c.right > 0 && c.bottom > 0)
            draw.piece(CUIRect(d.right - c.right, d.bottom - c.bottom, d.right, d.bottom), s.right - c.right,
                       s.bottom - c.bottom, c.right, c.bottom, paint);
    }

    // The image is selected out before the memory DC is deleted; the bitmap itself is not deleted
    // here.
    SelectObject(mem, old_bitmap);
    DeleteDC(mem);
}

} // namespace Lomar
