/*
 * Converts lengths between 96-DPI skin units and a window's scale in percent. Products are taken
 * in long long and rounded half away from zero, so negative edges round like positive ones.
 */
#include "core/DpiScale.h"

namespace Lomar {
namespace dpi {

int percent_for_dpi(int dpi)
{
    if (dpi <= 0) return 100;
    // At 120 DPI: (12000 + 48) / 96 = 125.
    const int percent = (dpi * 100 + kBaseDpi / 2) / kBaseDpi;
    if (percent < kMinPercent) return kMinPercent;
    if (percent > kMaxPercent) return kMaxPercent;
    return percent;
}

int scale(int value, int percent)
{
    if (percent == 100) return value;
    const long long v = static_cast<long long>(value) * percent;
    // At 150 %, 3 gives 450 → (450 + 50) / 100 = 5, and −3 gives −5.
    return static_cast<int>(v >= 0 ? (v + 50) / 100 : (v - 50) / 100);
}

int scale_span(int start, int length, int percent)
{
    // Edges are scaled, not the length: start 1, length 1 at 150 % gives scale(2) − scale(1) = 3 −
    // 2 = 1.
    return scale(start + length, percent) - scale(start, percent);
}

CUIRect scale_edges(const CUIRect& r, int percent)
{
    return CUIRect(scale(r.left, percent), scale(r.top, percent), scale(r.right, percent), scale(r.bottom, percent));
}

CUISize scale_size(const CUISize& s, int percent) { return CUISize(scale(s.cx, percent), scale(s.cy, percent)); }

int unscale(int value, int percent)
{
    // A zero or negative percent returns the value unchanged rather than dividing by it.
    if (percent <= 0) return value;
    const long long v = static_cast<long long>(value) * 100;
    return static_cast<int>(v >= 0 ? (v + percent / 2) / percent : (v - percent / 2) / percent);
}

} // namespace dpi
} // namespace Lomar
