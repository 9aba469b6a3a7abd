/*
 * Names, orders and resamples the per-scale variants of skin images, holding no state beyond the
 * constant scale table. variant_name builds the file name a variant of an image would have at a
 * given percent. variant_order lists the percents a window at a given scale tries, in order.
 * resample_rgba then brings decoded 8-bit RGBA pixels to an exact size with an alpha-weighted
 * filter. The functions are pure, so they may be called in any order.
 */
#include "resources/ImageVariants.h"

#include <cmath>
#include <cstdio>
#include <cwchar>

#include "resources/ImageDecoder.h"

namespace Lomar {

// Must stay ascending: variant_order's two loops rely on it to yield the scales above in ascending
// order and those below in descending order.
const int kVariantPercents[] = {100, 125, 150, 175, 200, 250, 300};
const int kVariantPercentCount = static_cast<int>(sizeof(kVariantPercents) / sizeof(kVariantPercents[0]));

CUIString variant_name(const wchar_t* name, int percent, bool jpeg)
{
    if (!name) return CUIString();
    if (percent == 100 && !jpeg) return CUIString(name);
    const int length = static_cast<int>(std::wcslen(name));
    int dot = -1;
    // The backward search stops at the first path separator, so a dot in a directory name, as in
    // "v1.2/bg", is not taken for the extension.
    for (int i = length - 1; i >= 0 && name[i] != L'/' && name[i] != L'\\'; --i)
        if (name[i] == L'.')
        {
            dot = i;
            break;
        }
    const int stem = dot >= 0 ? dot : length;
    wchar_t factor[16];
    // Trailing zeros are dropped: 300 gives "@3x", 150 gives "@1.5x", 125 gives "@1.25x" and 105
    // gives "@1.05x".
    if (percent % 100 == 0)
        std::swprintf(factor, 16, L"@%dx", percent / 100);
    else if (percent % 10 == 0)
        std::swprintf(factor, 16, L"@%d.%dx", percent / 100, percent % 100 / 10);
    else
        std::swprintf(factor, 16, L"@%d.%02dx", percent / 100, percent % 100);
    CUIString out(name, stem);
    // At 100 with jpeg only the extension changes: "bg.png" becomes "bg.jpg".
    if (percent != 100) out += factor;
    if (jpeg)
        out += L".jpg";
    else if (dot >= 0)
        out += name + dot;
    return out;
}

// The two conditions are complementary, so each table percent is written exactly once and `out`
// must hold kVariantPercentCount ints. For a window at 160 the result is 175, 200, 250, 300, 150,
// 125, 100. For a window at 90 it is the whole table ascending, with 100 first.
int variant_order(int window_percent, int* out)
{
    int n = 0;
    for (int i = 0; i < kVariantPercentCount; ++i)
        if (kVariantPercents[i] >= window_percent) out[n++] = kVariantPercents[i];
    for (int i = kVariantPercentCount - 1; i >= 0; --i)
        if (kVariantPercents[i] < window_percent) out[n++] = kVariantPercents[i];
    // Above 100 %, the image itself is the last resort: any variant drawn larger is sharper.
    for (int i = 0; i < n && window_percent > 100; ++i)
        if (out[i] == 100)
        {
            for (int j = i; j + 1 < n; ++j) out[j] = out[j + 1];
            out[n - 1] = 100;
            break;
        }
    return n;
}

namespace {

// One source pixel (its index along the axis) and its share in a target pixel.
struct Tap
{
    int index;
    float weight;
};

// For each target pixel along one axis, the source pixels it reads and their normalised weights.
std::vector<std::vector<Tap>> filter_taps(int source, int target)
{
    // The filter support is the source-to-target ratio, but never below 1. For source 200 and
    // target 100 the ratio and support are 2, and target 0 is centred at 1.0. Source pixels 0, 1
    // and 2 get weights 0.75, 0.75 and 0.25, while pixel 3 falls outside. After normalisation by
    // 1.75 these are about 0.43, 0.43 and 0.14.
    std::vector<std::vector<Tap>> taps(static_cast<size_t>(target));
    const double ratio = static_cast<double>(source) / target;
    const double support = ratio > 1.0 ? ratio : 1.0;
    for (int t = 0; t < target; ++t)
    {
        const double centre = (t + 0.5) * ratio;
        int first = static_cast<int>(std::floor(centre - support));
        int last = static_cast<int>(std::ceil(centre + support));
        // Clamping drops the taps that would lie outside the image. Normalisation below then gives
        // edge pixels full weight from the pixels that remain.
        if (first < 0) first = 0;
        if (last > source - 1) last = source - 1;
        double total = 0;
        std::vector<Tap>& row = taps[static_cast<size_t>(t)];
        for (int s = first; s <= last; ++s)
        {
            const double d = std::fabs(s + 0.5 - centre) / support;
            if (d >= 1.0) continue;
            row.push_back(Tap{s, static_cast<float>(1.0 - d)});
            total += 1.0 - d;
        }
        // Guarantees at least one tap, the pixel under the centre clamped to the last one, so the
        // division below never divides by zero.
        if (row.empty())
            row.push_back(Tap{static_cast<int>(centre) < source ? static_cast<int>(centre) : source - 1, 1.0f}), total = 1;
        // The weights of each target pixel sum to 1, so a flat area keeps its colour and opacity.
        for (Tap& tap : row) tap.weight = static_cast<float>(tap.weight / total);
    }
    return taps;
}

} // namespace

// `source` is rows of source_width RGBA pixels with no padding. On success `out` holds width *
// height * 4 bytes, top-down like the source.
bool resample_rgba(const unsigned char* source, int source_width, int source_height, int width, int height,
                   std::vector<unsigned char>* out)
{
    if (!source || !out || source_width <= 0 || source_height <= 0 || width <= 0 || height <= 0) return false;
    // The third check bounds the intermediate buffer, which is width by source_height pixels.
    if (static_cast<int64_t>(source_width) * source_height > kMaxImagePixels ||
        static_cast<int64_t>(width) * height > kMaxImagePixels || static_cast<int64_t>(width) * source_height > kMaxImagePixels)
        return false;
    const auto columns = filter_taps(source_width, width);
    const auto rows = filter_taps(source_height, height);

    // Horizontal pass into premultiplied floats, then vertical pass back to straight 8-bit.
    std::vector<float> middle(static_cast<size_t>(width) * source_height * 4);
    for (int y = 0; y < source_height; ++y)
    {
        const unsigned char* line = source + static_cast<size_t>(y) * source_width * 4;
        float* o = &middle[static_cast<size_t>(y) * width * 4];
        for (int x = 0; x < width; ++x, o += 4)
        {
            float r = 0, g = 0, b = 0, a = 0;
            // Each colour is multiplied by its pixel's alpha, so fully transparent pixels add
            // nothing to r, g and b. `a` collects the weighted alpha.
            for (const Tap& tap : columns[static_cast<size_t>(x)])
            {
                const unsigned char* p = line + static_cast<size_t>(tap.index) * 4;
                const float wa = tap.weight * p[3];
                r += wa * p[0];
                g += wa * p[1];
                b += wa * p[2];
                a += wa;
            }
            o[0] = r, o[1] = g, o[2] = b, o[3] = a;
        }
    }
    // Zero fill makes every pixel skipped below fully transparent black.
    out->assign(static_cast<size_t>(width) * height * 4, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            float r = 0, g = 0, b = 0, a = 0;
            for (const Tap& tap : rows[static_cast<size_t>(y)])
            {
                const float* p = &middle[(static_cast<size_t>(tap.index) * width + x) * 4];
                r += tap.weight * p[0];
                g += tap.weight * p[1];
                b += tap.weight * p[2];
                a += tap.weight * p[3];
            }
            unsigned char* o = &(*out)[(static_cast<size_t>(y) * width + x) * 4];
            // Below half a unit the alpha would round to 0, and dividing by it would only amplify
            // noise.
            if (a <= 0.5f) continue;   // transparent: no colour to keep
            // Divides the premultiplied sum back to straight colour, rounding and clamping to
            // 0..255. With equal taps on opaque red and on transparent blue, r is 0.5 * 255 * 255
            // and a is 127.5, so the result is red 255, blue 0 and alpha 128, not a purple fringe.
            auto channel = [a](float v) {
                const float c = v / a + 0.5f;
                return static_cast<unsigned char>(c < 0 ? 0 : c > 255 ? 255 : c);
            };
            o[0] = channel(r);
            o[1] = channel(g);
            o[2] = channel(b);
            const float alpha = a + 0.5f;
            o[3] = static_cast<unsigned char>(alpha > 255 ? 255 : alpha);
        }
    return true;
}

} // namespace Lomar
