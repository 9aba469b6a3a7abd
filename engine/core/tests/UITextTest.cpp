// The helpers every engine library shares: letter case, white space, attribute values,
// rectangle arithmetic and the one-pass walk over a string map.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/AttributeValues.h"
#include "core/UIRect.h"
#include "core/UIStringMap.h"
#include "core/UIText.h"

using namespace Lomar;

TEST(UIText, CaseInsensitiveComparisonFoldsAsciiLettersOnly)
{
    struct Row
    {
        const wchar_t* a;
        const wchar_t* b;
        int order;
    } rows[] = {
        {L"VerticalLayout", L"verticallayout", 0},
        {L"BKTRANS", L"bktrans", 0},
        {L"a", L"B", -1},             // folded: 'a' < 'b'
        {L"Z", L"a", 1},              // folded: 'z' > 'a'
        {L"[", L"a", -1},             // '[' sits between the cases; folding puts it below 'a'
        {L"\u00C4", L"\u00E4", -1},   // only ASCII letters fold
        {L"abc", L"ab", 1},
        {nullptr, L"", 0},
        {nullptr, L"x", -1},
    };
    // Each row is checked both ways round, so the order must flip sign when the arguments swap.
    for (const Row& r : rows)
    {
        EXPECT_EQ(r.order, compare_no_case(r.a, r.b)) << (r.a ? r.a : L"(null)") << " " << r.b;
        EXPECT_EQ(-r.order, compare_no_case(r.b, r.a)) << r.b;
        // equals_no_case agrees with a zero order except when a text is null. A null text is never
        // equal, although compare_no_case treats it as empty.
        EXPECT_EQ(r.order == 0 && r.a != nullptr, equals_no_case(r.a, r.b)) << r.b;
    }
    // Two nulls compare as equal in compare_no_case but are still not equal here.
    EXPECT_FALSE(equals_no_case(nullptr, nullptr));
}

TEST(UIText, SpaceIsEveryControlCodeUnitAndTheBlank)
{
    for (int c = 1; c <= 32; ++c) EXPECT_TRUE(is_space(static_cast<wchar_t>(c))) << c;
    // U+3000 and U+00A0 belong to is_unicode_space instead; 0 is the terminator, not a space.
    for (wchar_t c : {L'\0', L'!', L'a', L'\u3000', L'\u00A0'}) EXPECT_FALSE(is_space(c)) << int(c);
}

TEST(AttributeValues, NumbersListsColoursAndBooleans)
{
    // read_int must take the leading number, ignore a trailing unit and give 0 for null.
    EXPECT_EQ(42, attr::read_int(L"42px"));
    EXPECT_EQ(-7, attr::read_int(L"-7"));
    EXPECT_EQ(0, attr::read_int(nullptr));

    struct ColourRow
    {
        const wchar_t* text;
        bool skip_blanks;
        uint32_t colour;
    } colours[] = {
        {L"#FF336699", false, 0xFF336699u},
        {L"ff336699", false, 0xFF336699u},
        {L"  #FF000001", true, 0xFF000001u},
        {L"  #FF000001", false, 0u},   // blanks count only when asked to skip them
        {nullptr, true, 0u},
    };
    // The rows require a leading '#' to be optional and leading blanks to defeat the read unless
    // skip_blanks is set.
    for (const ColourRow& r : colours)
        EXPECT_EQ(r.colour, attr::read_color(r.text, r.skip_blanks)) << (r.text ? r.text : L"(null)");

    for (const wchar_t* yes : {L"true", L"TRUE", L"True"}) EXPECT_TRUE(attr::read_bool(yes)) << yes;
    // Only a case-insensitive "true" with nothing after it counts as true.
    for (const wchar_t* no : {L"1", L"yes", L"true ", L"", static_cast<const wchar_t*>(nullptr)})
        EXPECT_FALSE(attr::read_bool(no));

    struct RectRow
    {
        const wchar_t* text;
        CUIRect rect;
    } rects[] = {
        {L"1,2,3,4", CUIRect(1, 2, 3, 4)},
        {L"246,264,454,308", CUIRect(246, 264, 454, 308)},
        {L"5,6", CUIRect(5, 6, 0, 0)},          // a missing separator ends the list
        {L"1;2;3;4", CUIRect(1, 2, 3, 4)},      // any single character separates
        {L"-3,0,0,-9", CUIRect(-3, 0, 0, -9)},
        {nullptr, CUIRect()},
    };
    // Fields that are not read stay 0, as the "5,6" row shows.
    for (const RectRow& r : rects) EXPECT_EQ(r.rect, attr::read_rect(r.text)) << (r.text ? r.text : L"(null)");
    EXPECT_EQ(CUISize(700, 420), attr::read_size(L"700,420"));
    EXPECT_EQ(CUISize(24, 0), attr::read_size(L"24"));
    EXPECT_TRUE(attr::has_comma(L"1,2"));
    EXPECT_FALSE(attr::has_comma(L"12"));
    EXPECT_FALSE(attr::has_comma(nullptr));
}

TEST(UIRectHelpers, IntersectionContainmentHitTestAndClamp)
{
    struct Row
    {
        CUIRect a, b;
        bool meet;
        CUIRect both;
        bool a_holds_b;
    } rows[] = {
        {CUIRect(0, 0, 10, 10), CUIRect(5, 5, 20, 20), true, CUIRect(5, 5, 10, 10), false},
        {CUIRect(0, 0, 10, 10), CUIRect(10, 0, 20, 10), false, CUIRect(), false},   // edges touch only
        {CUIRect(0, 0, 10, 10), CUIRect(2, 2, 2, 8), false, CUIRect(), true},       // no width
        {CUIRect(-5, -5, 5, 5), CUIRect(-10, 0, 0, 10), true, CUIRect(-5, 0, 0, 5), false},
        {CUIRect(0, 0, 700, 420), CUIRect(0, 352, 700, 420), true, CUIRect(0, 352, 700, 420), true},   // edges meet
        {CUIRect(0, 0, 700, 420), CUIRect(650, 10, 701, 40), true, CUIRect(650, 10, 700, 40), false},
    };
    for (const Row& r : rows)
    {
        // out starts non-empty so the rows also check that a miss writes an empty rectangle.
        CUIRect out(1, 1, 1, 1);
        EXPECT_EQ(r.meet, intersect_rect(out, r.a, r.b));
        EXPECT_EQ(r.both, out);
        // The arguments are swapped here to require the test to be symmetric.
        EXPECT_EQ(r.meet, rects_intersect(r.b, r.a));
        // A zero-width rectangle inside a still counts as contained, though it meets nothing.
        EXPECT_EQ(r.a_holds_b, rect_contains(r.a, r.b));
    }
    const CUIRect r(10, 20, 30, 40);
    // Left and top edges are inside; right and bottom edges are outside.
    EXPECT_TRUE(point_in_rect(r, CUIPoint(10, 20)));
    EXPECT_FALSE(point_in_rect(r, CUIPoint(30, 25)));
    EXPECT_FALSE(point_in_rect(r, CUIPoint(15, 40)));
    // Zero width alone makes a rectangle empty.
    EXPECT_TRUE(rect_is_empty(CUIRect(5, 5, 5, 9)));
    EXPECT_FALSE(rect_is_empty(r));
    EXPECT_EQ(5, clamp_to(3, 5, 9));
    EXPECT_EQ(9, clamp_to(12, 5, 9));
    EXPECT_EQ(5, clamp_to(7, 5, 2));   // crossed limits: the lower one wins
}

namespace {

// Counts destructor runs, so delete_values can be shown to free each value exactly once.
struct Counted
{
    explicit Counted(int* deaths) : deaths(deaths) {}
    ~Counted() { ++*deaths; }
    int* deaths;
};

} // namespace

TEST(UIStringMap, OnePassWalkFollowsGetAtOrderStopsOnFalseAndDeletesValues)
{
    // 16 buckets and 50 keys force chains of several items.
    CUIStringMap m(16);
    int deaths = 0;
    for (int i = 0; i < 50; ++i) m.insert((L"k" + std::to_wstring(i)).c_str(), new Counted(&deaths));
    // The default move_to_front puts k7 at its chain's head before the walk.
    m.find(L"k7");   // move-to-front reorders a chain; the walk must follow it
    std::vector<std::wstring> walked;
    m.for_each([&](const wchar_t* key, void* data) {
        walked.push_back(key);
        // false keeps this lookup from reordering the chain that the walk is following.
        EXPECT_EQ(data, m.find(key, false));
        return true;
    });
    ASSERT_EQ(50u, walked.size());
    // get_at(i) must name the i-th key of the walk, bucket by bucket.
    for (int i = 0; i < 50; ++i) EXPECT_EQ(walked[static_cast<size_t>(i)], m.get_at(i)) << i;

    int visits = 0;
    // The third visit returns false, so the walk stops after 3 of the 50 items.
    m.for_each([&](const wchar_t*, void*) { return ++visits < 3; });
    EXPECT_EQ(3, visits);

    delete_values<Counted>(m);
    EXPECT_EQ(50, deaths);
    EXPECT_EQ(0, m.get_size());
    // remove_all keeps the bucket count, since it resizes to the current count.
    EXPECT_EQ(16, m.bucket_count());
}

TEST(UIText, NumbersAreBoundToTheirUnits)
{
    struct Row
    {
        const wchar_t* text;
        const wchar_t* expect;
        int bound;
    } rows[] = {
        {L"安装需要 4.0 MB，所选磁盘仅剩 1.2 GB。", L"安装需要 4.0\u00A0MB，所选磁盘仅剩 1.2\u00A0GB。", 2},
        {L"50 %", L"50\u00A0%", 1},
        {L"10 files in 3 folders", L"10\u00A0files in 3\u00A0folders", 2},
        {L"MB 4.0", L"MB 4.0", 0},          // a unit before the number is not bound
        {L"4.0  MB", L"4.0  MB", 0},        // two spaces: not a number and its unit
        {L"4.0 安装", L"4.0 安装", 0},       // a Chinese word after a number may wrap
        {L"4 ", L"4 ", 0},
        {L" M", L" M", 0},
        {L"", L"", 0},
    };
    for (const Row& row : rows)
    {
        std::wstring text = row.text;
        // Only single spaces with a digit before and an ASCII letter or '%' after are replaced;
        // Chinese text after a number is left free to wrap.
        EXPECT_EQ(bind_numbers_to_units(&text[0]), row.bound) << row.expect;
        EXPECT_EQ(text, row.expect);
    }
    // Null input is refused with 0.
    EXPECT_EQ(bind_numbers_to_units(nullptr), 0);
}
