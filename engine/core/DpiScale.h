// Skin lengths scaled to a window's display scale. A skin is written for 96 DPI (100 %); every
// position, size and inset it writes is multiplied by the window's scale in percent. Edges are
// scaled, never lengths: a box is placed by scaling its two edges, so boxes that touch at 100 %
// touch at every scale, without one-pixel gaps or overlaps from separate rounding.
#pragma once

#include "core/UIRect.h"

namespace Lomar {
namespace dpi {

enum : int
{
    kBaseDpi = 96,        // the DPI at which skin values are device pixels
    kMinPercent = 25,     // scales outside these bounds are clamped
    kMaxPercent = 800,
};

// The scale of a DPI in percent: 96 -> 100, 120 -> 125, 144 -> 150, 192 -> 200. A DPI of 0 or
// below (unknown) gives 100.
int percent_for_dpi(int dpi);
// `value` times percent / 100, rounded half away from zero.
int scale(int value, int percent);
// The scaled length of the span [start, start + length): scale(start + length) - scale(start).
int scale_span(int start, int length, int percent);
CUIRect scale_edges(const CUIRect& r, int percent);
CUISize scale_size(const CUISize& s, int percent);
// A length in scaled pixels back to skin pixels (for sizes a variant image was drawn at).
int unscale(int value, int percent);

} // namespace dpi
} // namespace Lomar
