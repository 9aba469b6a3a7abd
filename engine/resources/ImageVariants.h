// Images drawn for display scales. Beside an image "dir/name.png" drawn for 100 %, a skin archive
// may hold the same picture drawn for larger scales, named by the scale's factor:
//   dir/name@1.25x.png  dir/name@1.5x.png  dir/name@1.75x.png  dir/name@2x.png  dir/name@3x.png
// A variant may also be a JPEG ("dir/name@2x.jpg"): smooth backgrounds need no lossless format. A
// JPEG has no alpha, so its alpha is taken from the 100 % image, resampled. A window takes the
// variant of the nearest scale at or above its own (the largest below when none is above) and
// resamples it to its exact scale with a filter when the sizes still differ.
// Portable and pure: the loader on Windows does the reading.
#pragma once

#include <cstdint>
#include <vector>

#include "core/UIString.h"

namespace Lomar {

// The scales variants may be drawn for, in percent, ascending; 100 is the image itself.
extern const int kVariantPercents[];
extern const int kVariantPercentCount;

// "dir/name@1.5x.png" for ("dir/name.png", 150); with jpeg, the extension becomes ".jpg". The
// image itself for 100. A name without an extension gets the suffix at its end.
CUIString variant_name(const wchar_t* name, int percent, bool jpeg);

// The order in which a window at `window_percent` tries the variants: those at or above its
// scale ascending, then those below descending, 100 last. Writes at most kVariantPercentCount.
int variant_order(int window_percent, int* out);

// Resamples 8-bit RGBA with a separable triangle filter as wide as the source pixels one target
// pixel covers (at least one), weighted by alpha so that transparent pixels lend no colour.
// Fails (false) for empty or oversized sizes or a null source.
bool resample_rgba(const unsigned char* source, int source_width, int source_height, int width, int height,
                   std::vector<unsigned char>* out);

} // namespace Lomar
