// The placement of sized images and the icon-font glyph marker of texts.
#include <gtest/gtest.h>

#include "render/ImageDrawSpec.h"
#include "render/SkinRenderer.h"

using namespace Lomar;

// With dest, the box is offset from the item's top-left: 10,10,20,20 in an item at 100,50 gives
// 110,60,120,70. With size and align, the image is placed inside the item and then moved by the
// padding.
TEST(ImagePlacement, DestSizeAlignAndPadding)
{
    struct Row
    {
        const wchar_t* spec;
        CUIRect item;
        CUIRect expected;
    } rows[] = {
        {L"a.png", {100, 50, 200, 80}, {100, 50, 200, 80}},
        {L"dest='10,10,20,20'", {100, 50, 200, 80}, {110, 60, 120, 70}},
        {L"size='10,10' align='right bottom'", {0, 0, 100, 30}, {90, 20, 100, 30}},
        {L"size='10,10' align='vcenter'", {0, 0, 100, 30}, {45, 10, 55, 20}},   // also centres horizontally
        {L"size='10,10' align='left top'", {5, 5, 100, 30}, {5, 5, 15, 15}},
        {L"size='10,10' align='center'", {0, 0, 15, 30}, {2, 0, 12, 30}},        // only x changes
        {L"size='10,10' align='left top' padding='3,4,0,0'", {0, 0, 100, 30}, {3, 4, 13, 14}},
        {L"size='10,10' align='right top' padding='5,0,0,0'", {0, 0, 100, 30}, {95, 0, 100, 10}},   // cut at the right
        {L"size='10,0' align='right'", {0, 0, 100, 30}, {0, 0, 100, 30}},        // both sizes needed
    };
    for (const Row& r : rows)
    {
        ImageDrawSpec s;
        s.parse(r.spec, nullptr);
        // place_image is static and needs no renderer.
        EXPECT_EQ(CSkinRenderer::place_image(r.item, s), r.expected) << r.spec;
    }
}

// The center row places x at (15 - 10) / 2 = 2 in integer terms, and the item's full height is
// kept.
TEST(GlyphEntity, ReadsTheCodeUnitAfterTheMarker)
{
    struct Row
    {
        const wchar_t* text;
        wchar_t glyph;
    } rows[] = {
        {L"&#xe601;", 0xE601}, {L"ab&#xE601;cd", 0xE601}, {L"&#x41", 0x41},
        {L"&#x4a ;", 0x4A},    {L"plain", 0},              {L"&#x;", 0},
    };
    // Each row pairs a text with the code unit that glyph_from_entity reads from it, where 0
    // stands for no glyph.
    for (const Row& r : rows) EXPECT_EQ(CSkinRenderer::glyph_from_entity(r.text), r.glyph) << r.text;
}
