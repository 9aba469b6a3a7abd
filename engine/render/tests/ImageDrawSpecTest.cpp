// Image string grammar and the per-window cache of parsed strings.
#include <gtest/gtest.h>

#include <string>

#include "render/DrawSpecTable.h"
#include "render/ImageDrawSpec.h"

using namespace Lomar;

namespace {

// Wraps the two-argument parse so each row can build a spec in one expression.
ImageDrawSpec parse(const wchar_t* draw, const wchar_t* modify = nullptr)
{
    ImageDrawSpec s;
    s.parse(draw, modify);
    return s;
}

} // namespace

// A string with no recognised key='value' pair is taken whole as the image name; otherwise file or
// res gives it. The rows show that an uppercase key, an empty value, or blanks around '=' decide
// which reading applies.
TEST(ImageString, NameComesFromTheWholeTextOrFromFileAndRes)
{
    struct Row
    {
        const wchar_t* text;
        const wchar_t* name;
    } rows[] = {
        {L"Install_and_uninstall\\btn_install.png", L"Install_and_uninstall\\btn_install.png"},
        {L"file='Install_and_uninstall\\btn_install.png'", L"Install_and_uninstall\\btn_install.png"},
        {L"res='113' restype='PNG'", L"113"},
        {L"FILE='a.png'", L"FILE='a.png'"},          // keys are case-sensitive
        {L"file='' corner='1,1,1,1'", L"file='' corner='1,1,1,1'"},   // empty value skipped
        {L"  file = 'b.png'", L"b.png"},             // blanks around = and before the quote
    };
    // Streaming the row's text names the row that fails.
    for (const Row& r : rows) EXPECT_STREQ(parse(r.text).image_name.data(), r.name) << r.text;
}

TEST(ImageString, ReadsEveryKey)
{
    // All the known keys in one string. Boolean values in three letter cases all read as true.
    ImageDrawSpec s = parse(L"file='a.png' restype='PNG' dest='1,2,3,4' source='5,6,7,8' corner='9,10,11,12' "
                            L"mask='#FFFF00FF' fade='128' hole='TRUE' xtiled='true' ytiled='True' hsl='true' "
                            L"size='10,20' align='right bottom' padding='1,2,3,4'");
    EXPECT_STREQ(s.resource_type.data(), L"PNG");
    EXPECT_EQ(s.dest, CUIRect(1, 2, 3, 4));
    EXPECT_EQ(s.source, CUIRect(5, 6, 7, 8));
    EXPECT_EQ(s.corner, CUIRect(9, 10, 11, 12));
    // The '#' prefix is accepted here, and a bare hex value is accepted in the defaults test.
    EXPECT_EQ(s.mask, 0xFFFF00FFu);
    EXPECT_EQ(s.fade, 128);
    EXPECT_TRUE(s.hole);
    EXPECT_TRUE(s.x_tiled);
    EXPECT_TRUE(s.y_tiled);
    EXPECT_TRUE(s.hsl);
    EXPECT_EQ(s.size, CUISize(10, 20));
    EXPECT_STREQ(s.align.data(), L"right bottom");
    EXPECT_EQ(s.padding, CUIRect(1, 2, 3, 4));
}

TEST(ImageString, DefaultsAndEdgeValues)
{
    ImageDrawSpec d = parse(L"a.png");
    EXPECT_EQ(d.fade, 255);
    EXPECT_FALSE(d.hole);
    EXPECT_EQ(d.source, CUIRect());
    // 256 wraps to 0 because fade is kept in 8 bits.
    EXPECT_EQ(parse(L"fade='256'").fade, 0);         // kept in 8 bits
    EXPECT_EQ(parse(L"mask='FF00FF00'").mask, 0xFF00FF00u);
    // Only a spelling of "true" sets a flag, so "yes" leaves it false.
    EXPECT_FALSE(parse(L"hole='yes'").hole);
    EXPECT_EQ(parse(L"corner='1,2'").corner, CUIRect(1, 2, 0, 0));   // a short list leaves zeros
}

TEST(ImageString, ParsingStopsAtTheFirstDeviationKeepingWhatWasRead)
{
    struct Row
    {
        const wchar_t* text;
        CUIRect corner;
        CUIRect dest;
    } rows[] = {
        {L"corner='1,2,3,4' dest='5,5,6,6'", {1, 2, 3, 4}, {5, 5, 6, 6}},
        {L"corner='1,2,3,4'x dest='5,5,6,6'", {1, 2, 3, 4}, {}},      // no space after the value
        {L"corner='1,2,3,4' dest=\"5,5,6,6\"", {1, 2, 3, 4}, {}},     // not a single quote
        {L"corner='1,2,3,4' dest='5,5,6,6", {1, 2, 3, 4}, {}},        // unterminated value
        {L"corner '1,2,3,4'", {}, {}},                                 // no '='
    };
    // corner is well formed in every row but the last; dest shows whether reading went on past it.
    for (const Row& r : rows)
    {
        ImageDrawSpec s = parse(r.text);
        EXPECT_EQ(s.corner, r.corner) << r.text;
        EXPECT_EQ(s.dest, r.dest) << r.text;
    }
}

// Values and keys as long as a skin file may hold are read whole, and the keys after them
// still count (how long this takes is image_string_bench's business).
TEST(ImageString, LongValuesAndKeysAreReadWhole)
{
    // Each of these parts has 100,000 characters, far beyond any short-string buffer.
    const std::wstring name(100000, L'n'), align(100000, L'a'), key(100000, L'k');
    ImageDrawSpec s = parse((L"file='" + name + L"' align='" + align + L"' " + key + L"='1' corner='1,2,3,4'").c_str());
    EXPECT_EQ(s.image_name.length(), 100000);
    EXPECT_TRUE(std::wstring(s.image_name.data()) == name);
    EXPECT_TRUE(std::wstring(s.align.data()) == align);
    EXPECT_EQ(s.corner, CUIRect(1, 2, 3, 4));   // past an unknown key of 100,000 characters
    // A long key that only starts like a known one is not that key.
    EXPECT_EQ(parse((L"corner" + key + L"='1,1,1,1'").c_str()).corner, CUIRect());
    // The name is kept whole even though its pair is followed directly by 'x'.
    EXPECT_STREQ(parse((L"file='" + name + L"'x corner='1,1,1,1'").c_str()).image_name.data(), name.c_str());
}

TEST(ImageString, ModifyStringOverridesTheDrawString)
{
    // The modify string is read after the draw string: its dest wins, and corner and the name come
    // from the draw string.
    ImageDrawSpec s = parse(L"file='bar.png' dest='0,0,10,10' corner='2,2,2,2'", L"dest='0,0,297,24'");
    EXPECT_STREQ(s.image_name.data(), L"bar.png");
    EXPECT_EQ(s.dest, CUIRect(0, 0, 297, 24));
    EXPECT_EQ(s.corner, CUIRect(2, 2, 2, 2));
}

// A null modify string and an empty one share an entry. A pair with no text yields null and adds
// nothing, so two entries remain.
TEST(DrawSpecTable, ParsesOncePerDrawAndModifyPair)
{
    CDrawSpecTable table;
    const ImageDrawSpec* a = table.get(L"a.png", nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(table.get(L"a.png", nullptr), a);
    EXPECT_EQ(table.get(L"a.png", L""), a);
    const ImageDrawSpec* b = table.get(L"a.png", L"dest='0,0,1,1'");
    EXPECT_NE(b, a);
    EXPECT_EQ(b->dest, CUIRect(0, 0, 1, 1));
    EXPECT_EQ(table.get(L"", nullptr), nullptr);
    EXPECT_EQ(table.get(nullptr, nullptr), nullptr);
    EXPECT_EQ(table.size(), 2);
    table.remove_all();
    EXPECT_EQ(table.size(), 0);
}

// Pairs whose texts join to the same string must each match a fresh parse of that same pair. The
// second pass checks that a hit returns the same result; the null and empty modify rows share one
// entry.
TEST(DrawSpecTable, PairsThatJoinToTheSameTextStayApart)
{
    struct Row
    {
        const wchar_t* draw;
        const wchar_t* modify;
    } rows[] = {
        {L"a.png", L"dest='0,0,1,1'"},
        {L"a.pngdest='0,0,1,1'", nullptr},
        {L"a.pngdest='0,0,1,1'", L""},
        {L"", L"a.pngdest='0,0,1,1'"},
    };
    CDrawSpecTable table;
    for (const Row& r : rows)
    {
        ImageDrawSpec fresh;
        fresh.parse(r.draw, r.modify);
        for (int pass = 0; pass < 2; ++pass)
        {
            const ImageDrawSpec* cached = table.get(r.draw, r.modify);
            ASSERT_NE(cached, nullptr) << r.draw;
            EXPECT_STREQ(cached->image_name.data(), fresh.image_name.data()) << r.draw;
            EXPECT_EQ(cached->dest, fresh.dest) << r.draw;
        }
    }
}
