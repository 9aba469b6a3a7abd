// Text through GDI+: measured and rasterised with the font GDI would use. GDI+ finds fonts by
// family name only and ignores the system's font substitutes, so a skin face such as "微软雅黑"
// would fall back to a family without its glyphs; the GDI+ font is therefore made for the
// family GDI really selects for the same LOGFONT.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/UIRect.h"

namespace Lomar {

// The box the text takes when laid out in box with the DrawText flags: left and top stay,
// right and bottom become left + width + 1 and top + height + 1.
CUIRect measure_gdiplus_text(HDC dc, HFONT font, int rendering_hint, const wchar_t* text, unsigned format,
                             const CUIRect& box);

// The text drawn once into a transparent, top-down, premultiplied 32-bit bitmap of
// width x height, in the colour's RGB with alpha 0xFE; null when GDI+ or GDI fails.
HBITMAP rasterise_gdiplus_text(HDC dc, HFONT font, int rendering_hint, const wchar_t* text, uint32_t color,
                               unsigned format, int width, int height);

} // namespace Lomar
