// Skin lengths at the display scales of laptops: 100, 125, 150, 175 and 200 %.
#include <gtest/gtest.h>

#include "core/DpiScale.h"

using namespace Lomar;

namespace {
// The expect arrays below follow this order: expect[i] is the value at kPercents[i].
const int kPercents[] = {100, 125, 150, 175, 200};
}

TEST(DpiScale, DpiGivesThePercentOfTheDisplayScale)
{
    struct Row
    {
        int dpi;
        int percent;
    } rows[] = {{96, 100}, {120, 125}, {144, 150}, {168, 175}, {192, 200}, {288, 300},
                {0, 100},  {-5, 100},  {1, 25},    {100000, 800}, {97, 101}};
    // 96 dpi is 100 %. The rows also require a non-positive dpi to give 100, a floor of 25 and a
    // ceiling of 800, and 97 dpi to round to 101.
    for (const Row& row : rows) EXPECT_EQ(dpi::percent_for_dpi(row.dpi), row.percent) << row.dpi;
}

TEST(DpiScale, ValuesRoundHalfAwayFromZero)
{
    struct Row
    {
        int value;
        int expect[5];   // at 100, 125, 150, 175, 200 %
    } rows[] = {
        {0, {0, 0, 0, 0, 0}},         {1, {1, 1, 2, 2, 2}},           {2, {2, 3, 3, 4, 4}},
        {3, {3, 4, 5, 5, 6}},         {6, {6, 8, 9, 11, 12}},         {11, {11, 14, 17, 19, 22}},
        {700, {700, 875, 1050, 1225, 1400}}, {420, {420, 525, 630, 735, 840}},
        {-1, {-1, -1, -2, -2, -2}},   {-3, {-3, -4, -5, -5, -6}},
    };
    // Halves round away from zero: 1 at 150 % is 1.5, giving 2, and -1 gives -2.
    for (const Row& row : rows)
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(dpi::scale(row.value, kPercents[i]), row.expect[i]) << row.value << " at " << kPercents[i];
}

TEST(DpiScale, AdjacentBoxesStillTouchAndFillTheirParent)
{
    // Widths that do not divide evenly at 125 % and 175 %: scaling each width alone would leave
    // gaps or overlaps between neighbours and a total off by several pixels.
    const int widths[] = {1, 3, 5, 7, 9, 11, 13, 37, 41, 1, 1, 1, 2, 66};
    for (int percent : kPercents)
    {
        int start = 0, scaled_right = 0;
        for (int w : widths)
        {
            // Each box's left edge is scaled from its running start, so it must equal the previous
            // box's scaled right edge. The final edge must match scaling the total directly.
            const int left = dpi::scale(start, percent);
            EXPECT_EQ(left, scaled_right) << "gap or overlap at " << start << ", " << percent << " %";
            scaled_right = left + dpi::scale_span(start, w, percent);
            start += w;
        }
        EXPECT_EQ(scaled_right, dpi::scale(start, percent)) << percent << " %";
    }
}

TEST(DpiScale, RectanglesScaleTheirEdges)
{
    const CUIRect r(246, 264, 454, 308);
    const CUIRect at125 = dpi::scale_edges(r, 125);
    EXPECT_EQ(at125.left, 308);   // 307.5
    // 264 * 1.25 = 330 and 308 * 1.25 = 385 exactly, so no rounding is involved here.
    EXPECT_EQ(at125.top, 330);
    EXPECT_EQ(at125.right, 568);  // 567.5
    EXPECT_EQ(at125.bottom, 385);
    // The span of [1, 2) at 125 % is 2 - 1 = 1; [2, 3) is 4 - 3 = 1; [1, 3) is 4 - 1 = 3 together.
    EXPECT_EQ(dpi::scale_span(1, 1, 125) + dpi::scale_span(2, 1, 125), dpi::scale_span(1, 2, 125));
    const CUISize s = dpi::scale_size(CUISize(700, 420), 175);
    EXPECT_EQ(s.cx, 1225);
    EXPECT_EQ(s.cy, 735);
}

TEST(DpiScale, VariantSizesGoBackToSkinPixels)
{
    struct Row
    {
        int scaled;
        int percent;
        int skin;
    } rows[] = {{1400, 200, 700}, {834, 200, 417}, {626, 150, 417}, {625, 150, 417}, {36, 150, 24},
                {30, 125, 24},    {24, 100, 24},   {5, 0, 5}};
    // unscale rounds to the nearest skin pixel, for example 625 / 1.5 = 416.7 gives 417. A percent
    // of 0 leaves the value as it is.
    for (const Row& row : rows) EXPECT_EQ(dpi::unscale(row.scaled, row.percent), row.skin) << row.scaled;
}
