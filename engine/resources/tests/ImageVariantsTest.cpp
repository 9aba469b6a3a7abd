// Image variants for display scales: their names, the order a window tries them in, and the
// filter that brings a variant to the window's exact scale.
#include <gtest/gtest.h>

#include <vector>

#include "resources/ImageVariants.h"

using namespace Lomar;

TEST(ImageVariants, NamesCarryTheScaleFactor)
{
    struct Row
    {
        const wchar_t* name;
        int percent;
        bool jpeg;
        const wchar_t* expect;
    } rows[] = {
        {L"dir/btn.png", 200, false, L"dir/btn@2x.png"},
        {L"dir/btn.png", 150, false, L"dir/btn@1.5x.png"},
        {L"dir/btn.png", 125, false, L"dir/btn@1.25x.png"},
        {L"dir/btn.png", 175, false, L"dir/btn@1.75x.png"},
        {L"dir/btn.png", 100, false, L"dir/btn.png"},
        {L"dir\\bg.png", 200, true, L"dir\\bg@2x.jpg"},
        {L"a.b\\bg", 300, false, L"a.b\\bg@3x"},          // the dot of a folder is no extension
        {L"bg.tar.png", 250, false, L"bg.tar@2.5x.png"},
    };
    for (const Row& row : rows)
        EXPECT_STREQ(static_cast<const wchar_t*>(variant_name(row.name, row.percent, row.jpeg)), row.expect)
            << row.percent;
}

TEST(ImageVariants, TheNearestScaleAtOrAboveTheWindowsComesFirst)
{
    struct Row
    {
        int window;
        std::vector<int> expect;
    } rows[] = {
        {100, {100, 125, 150, 175, 200, 250, 300}},
        {150, {150, 175, 200, 250, 300, 125, 100}},
        {160, {175, 200, 250, 300, 150, 125, 100}},
        {200, {200, 250, 300, 175, 150, 125, 100}},
        {400, {300, 250, 200, 175, 150, 125, 100}},
        {90, {100, 125, 150, 175, 200, 250, 300}},
    };
    for (const Row& row : rows)
    {
        int order[16];
        const int n = variant_order(row.window, order);
        EXPECT_EQ(std::vector<int>(order, order + n), row.expect) << row.window;
    }
}

namespace {

std::vector<unsigned char> solid(int w, int h, unsigned char r, unsigned char g, unsigned char b, unsigned char a)
{
    std::vector<unsigned char> v;
    for (int i = 0; i < w * h; ++i) v.insert(v.end(), {r, g, b, a});
    return v;
}

} // namespace

TEST(ImageVariants, ResamplingKeepsFlatColourAndSizes)
{
    const std::vector<unsigned char> src = solid(7, 5, 40, 120, 250, 255);
    const int sizes[][2] = {{14, 10}, {11, 8}, {3, 2}, {1, 1}, {7, 5}};
    for (const auto& s : sizes)
    {
        std::vector<unsigned char> out;
        ASSERT_TRUE(resample_rgba(src.data(), 7, 5, s[0], s[1], &out));
        ASSERT_EQ(out.size(), static_cast<size_t>(s[0] * s[1] * 4));
        for (size_t i = 0; i < out.size(); i += 4)
        {
            EXPECT_EQ(out[i], 40);
            EXPECT_EQ(out[i + 1], 120);
            EXPECT_EQ(out[i + 2], 250);
            EXPECT_EQ(out[i + 3], 255);
        }
    }
    std::vector<unsigned char> out;
    EXPECT_FALSE(resample_rgba(nullptr, 7, 5, 3, 3, &out));
    EXPECT_FALSE(resample_rgba(src.data(), 7, 5, 0, 3, &out));
    EXPECT_FALSE(resample_rgba(src.data(), 7, 5, 20000, 20000, &out));
}

TEST(ImageVariants, DownscalingAveragesAndTransparentPixelsLendNoColour)
{
    // A 2x2 checker of black and white becomes one grey pixel; a red pixel beside transparent
    // black ones stays red where it is seen.
    const std::vector<unsigned char> checker = {0, 0, 0, 255, 255, 255, 255, 255, 255, 255, 255, 255, 0, 0, 0, 255};
    std::vector<unsigned char> out;
    ASSERT_TRUE(resample_rgba(checker.data(), 2, 2, 1, 1, &out));
    EXPECT_NEAR(out[0], 128, 1);
    EXPECT_EQ(out[3], 255);

    const std::vector<unsigned char> edge = {255, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_TRUE(resample_rgba(edge.data(), 4, 1, 2, 1, &out));
    EXPECT_EQ(out[0], 255);   // straight colour: no darkening from the transparent neighbour
    EXPECT_EQ(out[1], 0);
    EXPECT_GT(out[3], 64);
    EXPECT_LT(out[3], 255);
    EXPECT_EQ(out[7], 0);     // the far half is fully transparent
}

TEST(ImageVariants, UpscalingBlendsAnEdgeInsteadOfRepeatingPixels)
{
    // Black | white at 2 pixels wide, to 8 wide: the values rise monotonically through grey.
    const std::vector<unsigned char> src = {0, 0, 0, 255, 255, 255, 255, 255};
    std::vector<unsigned char> out;
    ASSERT_TRUE(resample_rgba(src.data(), 2, 1, 8, 1, &out));
    int greys = 0;
    for (int x = 0; x < 8; ++x)
    {
        if (x > 0)
        {
            EXPECT_GE(out[x * 4], out[(x - 1) * 4]);
        }
        if (out[x * 4] > 10 && out[x * 4] < 245) ++greys;
    }
    EXPECT_GE(greys, 2);   // nearest-neighbour scaling would give none
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[7 * 4], 255);
}
