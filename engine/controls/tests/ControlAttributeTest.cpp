// Control and label attributes: value syntax, attribute lists, styles, visibility rules, and
// which class knows a name.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TreeFixture.h"
#include "controls/ButtonUI.h"
#include "controls/ContainerUI.h"
#include "controls/HorizontalLayoutUI.h"
#include "controls/LabelUI.h"
#include "controls/OptionUI.h"
#include "controls/ProgressUI.h"
#include "controls/TabLayoutUI.h"
#include "controls/TextUI.h"
#include "controls/VerticalLayoutUI.h"

using namespace Lomar;
using namespace Lomar::test;

// Each row pairs a pos string with the fixed origin and size it should give. Where left or top is
// negative, the expected origin takes the right or bottom number instead, and the size stays right
// minus left. So "-1,20,110,60" gives x 110 and width 110 − (−1) = 111, and "10,-5,20,30" gives y
// 30 and height 35.
TEST(ControlAttributes, PosSetsFixedPositionAndSize)
{
    struct Row
    {
        const wchar_t* pos;
        CUISize xy;
        int w, h;
    } rows[] = {
        {L"10,20,110,60", {10, 20}, 100, 40},
        {L"-1,20,110,60", {110, 20}, 111, 40},
        {L"10,-5,20,30", {10, 30}, 10, 35},
    };
    for (const Row& r : rows)
    {
        CControlUI c;
        c.apply_attribute(L"pos", r.pos);
        EXPECT_EQ(c.get_fixed_xy(), r.xy) << r.pos;
        EXPECT_EQ(c.get_fixed_width(), r.w) << r.pos;
        EXPECT_EQ(c.get_fixed_height(), r.h) << r.pos;
    }
}

TEST(ControlAttributes, FloatTakesABooleanOrFourRatios)
{
    CControlUI a;
    a.apply_attribute(L"float", L"true");
    EXPECT_TRUE(a.is_float());
    // A plain boolean makes the control float and leaves every ratio at zero.
    EXPECT_EQ(a.get_float_ratios().left, 0.0);
    CControlUI b;
    b.apply_attribute(L"float", L"0.5,0,0.5,0");
    EXPECT_TRUE(b.is_float());
    // The four numbers fill the ratios in order, so the first and third 0.5 land in left and
    // right.
    EXPECT_EQ(b.get_float_ratios().left, 0.5);
    EXPECT_EQ(b.get_float_ratios().right, 0.5);
    CControlUI c;
    c.apply_attribute(L"floatalign", L"right,bottom");
    EXPECT_EQ(c.get_float_align(), uint32_t(FLOATALIGN_RIGHT | FLOATALIGN_BOTTOM));
    // Words may be split by commas or by spaces.
    c.apply_attribute(L"floatalign", L"center vcenter");
    EXPECT_EQ(c.get_float_align(), uint32_t(FLOATALIGN_CENTER | FLOATALIGN_VCENTER));
    c.apply_attribute(L"floatalign", L"bogus");
    // A word that is not recognised leaves the previous alignment as it was.
    EXPECT_EQ(c.get_float_align(), uint32_t(FLOATALIGN_CENTER | FLOATALIGN_VCENTER));
    c.apply_attribute(L"floatalign", L"null");
    // "null" clears every alignment flag.
    EXPECT_EQ(c.get_float_align(), 0u);
}

TEST(ControlAttributes, ColoursAndBorders)
{
    struct Row
    {
        const wchar_t* name;
        const wchar_t* value;
        uint32_t back, border;
    } rows[] = {
        {L"bkcolor", L" #FFA7A6AA", 0xFFA7A6AA, 0},
        {L"bkcolor", L"FFA7A6AA", 0xFFA7A6AA, 0},
        {L"BKCOLOR1", L"#FF000000", 0xFF000000, 0},
        {L"bordercolor", L" #FFA7A6AA", 0, 0},            // only "#" is skipped there
        {L"bordercolor", L"#FF112233", 0, 0xFF112233},
    };
    // A fresh control per row: a blank before "#", no "#" at all, and the name bkcolor1 in
    // capitals all set the background colour. A blank before "#" in bordercolor leaves both
    // colours at zero.
    for (const Row& r : rows)
    {
        CControlUI c;
        c.apply_attribute(r.name, r.value);
        EXPECT_EQ(c.get_back_color(), r.back) << r.name << r.value;
        EXPECT_EQ(c.get_border_color(), r.border) << r.name << r.value;
    }
    CControlUI c;
    // With commas the value gives four per-edge widths, and the single border size stays 0.
    c.apply_attribute(L"bordersize", L"1,2,3,4");
    EXPECT_EQ(c.get_border_rect(), CUIRect(1, 2, 3, 4));
    EXPECT_EQ(c.get_border_size(), 0);
    // A single number sets the border size and clears the per-edge rectangle, so the two forms
    // replace each other rather than combine.
    c.apply_attribute(L"bordersize", L"2");
    EXPECT_EQ(c.get_border_size(), 2);
    EXPECT_EQ(c.get_border_rect(), CUIRect());
    // Only the top edge changes, starting from the all-zero rectangle left by the line above.
    c.apply_attribute(L"topbordersize", L"5");
    EXPECT_EQ(c.get_border_rect(), CUIRect(0, 5, 0, 0));
}

TEST(ControlAttributes, TextsCursorShortcutAndCustom)
{
    CControlUI c;
    // The two escapes differ: {\n} becomes a bare newline in text, while <n> in a tooltip becomes
    // a carriage return plus newline.
    c.apply_attribute(L"text", L"a{\\n}b");
    EXPECT_STREQ(c.get_text().data(), L"a\nb");
    c.apply_attribute(L"tooltip", L"x<n>y");
    EXPECT_STREQ(c.get_tooltip().data(), L"x\r\ny");
    c.apply_attribute(L"cursor", L"hand");
    EXPECT_EQ(c.get_cursor(), 32649);
    EXPECT_STREQ(c.get_cursor_name().data(), L"hand");
    // An unknown cursor name keeps the cursor that was set before.
    c.apply_attribute(L"cursor", L"nonsense");
    EXPECT_EQ(c.get_cursor(), 32649);
    // Only the first character of the value becomes the shortcut.
    c.apply_attribute(L"shortcut", L"Qx");
    EXPECT_EQ(c.get_shortcut(), L'Q');
    c.apply_attribute(L"widgetcolour", L"blue");
    c.apply_attribute(L"widgetcolour", L"red");   // the first value stays
    EXPECT_STREQ(c.get_custom_attribute(L"widgetcolour"), L"blue");
    // Booleans compare with "true" in any letter case; any other word, "yes" included, reads as
    // false.
    c.apply_attribute(L"visible", L"TRUE");
    EXPECT_TRUE(c.is_visible());
    c.apply_attribute(L"visible", L"yes");
    EXPECT_FALSE(c.is_visible());
}

TEST(ControlAttributes, AttributeListsAndStyles)
{
    CControlUI a;
    a.apply_attribute_list(L"width=\"10\" height=\"20\"");
    EXPECT_EQ(a.get_fixed_size(), CUISize(10, 20));
    CControlUI b;
    // The stray x right after the closing quote stops the list, so width is applied and height
    // never is.
    b.apply_attribute_list(L"width=\"10\"x height=\"20\"");
    EXPECT_EQ(b.get_fixed_size(), CUISize(10, 0));
    CControlUI c;
    c.apply_attribute_list(L"text=\"say &quot;hi&quot;\",name=\"n\"");
    EXPECT_STREQ(c.get_text().data(), L"say ");   // the replaced quote ends the value early
    EXPECT_TRUE(c.get_name().is_empty());          // and "h" after it stops the list
    // Values and names as long as a skin file may hold are applied whole.
    const std::wstring image = L"file='" + std::wstring(100000, L'i') + L"'";
    CControlUI f;
    // The 100000-character unknown name does not stop the list: it is kept as a custom attribute,
    // and the width pair after it is still reached.
    f.apply_attribute_list((L"bkimage=\"" + image + L"\" " + std::wstring(100000, L'n') + L"=\"1\" width=\"9\"").c_str());
    EXPECT_TRUE(image == f.get_back_image().data());
    EXPECT_EQ(f.get_fixed_width(), 9);
    EXPECT_STREQ(f.get_custom_attribute(std::wstring(100000, L'n').c_str()), L"1");
    CControlUI d;
    // A comma may separate pairs as well as a space.
    d.apply_attribute_list(L"name=\"one\",width=\"7\"");
    EXPECT_STREQ(d.get_name().data(), L"one");
    EXPECT_EQ(d.get_fixed_width(), 7);

    CPaintManagerUI manager;
    // add_style registers a named attribute list on the manager. The control is attached first so
    // that "style" is looked up among this manager's styles.
    manager.add_style(L"big", L"width=\"300\" height=\"40\"");
    CControlUI e;
    e.set_manager(&manager, nullptr, false);
    e.apply_attribute(L"style", L"big");
    EXPECT_EQ(e.get_fixed_size(), CUISize(300, 40));
    // A style name the manager lacks is kept as a custom attribute named style instead of changing
    // anything.
    e.apply_attribute(L"style", L"missing");
    EXPECT_STREQ(e.get_custom_attribute(L"style"), L"missing");
    e.set_manager(nullptr, nullptr, false);
}

TEST(ControlAttributes, SizeSettersRejectNegativeValues)
{
    CControlUI c;
    // Negative sizes are held at 0 rather than stored; the maximum width keeps its default of
    // 9999.
    c.set_min_width(-1);
    EXPECT_EQ(c.get_min_width(), 0);
    c.set_fixed_width(-5);
    EXPECT_EQ(c.get_fixed_width(), 0);
    EXPECT_EQ(c.get_max_width(), 9999);

    // The same fixed width still asks the parent for a layout.
    CPaintManagerUI manager;
    auto* parent = new CVerticalLayoutUI;
    manager.attach_root(parent);
    auto* child = new CControlUI;
    parent->add(child);
    child->set_fixed_width(10);
    // Laying the tree out clears the parent's update flag, so the check after the repeated setter
    // sees only that setter's effect.
    parent->set_pos(CUIRect(0, 0, 100, 100), false);
    EXPECT_FALSE(parent->is_update_needed());
    child->set_fixed_width(10);
    EXPECT_TRUE(parent->is_update_needed());
}

TEST(ControlAttributes, LabelAlignmentWords)
{
    struct Row
    {
        std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> attrs;
        unsigned style;
    };
    const Row rows[] = {
        {{{L"align", L"left center"}}, DT_CENTER | DT_VCENTER | DT_SINGLELINE},
        {{{L"align", L"right"}}, DT_RIGHT | DT_VCENTER | DT_SINGLELINE},
        {{{L"valign", L"vcenter"}, {L"wordbreak", L"true"}}, DT_VCENTER | DT_WORDBREAK | DT_EDITCONTROL},
        {{{L"wordbreak", L"true"}, {L"valign", L"vcenter"}}, DT_VCENTER | DT_SINGLELINE | DT_EDITCONTROL},
        {{{L"valign", L"bottom"}}, DT_BOTTOM | DT_SINGLELINE},
        {{{L"endellipsis", L"true"}, {L"noprefix", L"true"}}, DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX},
    };
    // A fresh label per row, attributes applied in order. The last row implies a starting style of
    // DT_VCENTER | DT_SINGLELINE. Rows three and four differ only in order: wordbreak swaps
    // DT_SINGLELINE for DT_WORDBREAK | DT_EDITCONTROL, and a later valign puts DT_SINGLELINE back
    // and drops DT_WORDBREAK while DT_EDITCONTROL stays. "left center" ends as DT_CENTER, and
    // valign bottom replaces DT_VCENTER.
    for (const Row& r : rows)
    {
        CLabelUI label;
        for (const auto& a : r.attrs) label.apply_attribute(a.first, a.second);
        EXPECT_EQ(label.get_text_style(), r.style);
    }
}

TEST(ControlVisibility, HidingAFocusedControlClearsTheManagersFocus)
{
    CPaintManagerUI manager;
    auto* root = new CVerticalLayoutUI;
    auto* button = new CButtonUI;
    root->add(button);
    manager.attach_root(root);
    button->set_focus();
    EXPECT_EQ(manager.get_focus(), button);
    EXPECT_TRUE(button->is_focused());
    button->set_visible(false);
    EXPECT_EQ(manager.get_focus(), nullptr);
    EXPECT_FALSE(button->is_focused());
    // Hidden or disabled controls cannot take the focus.
    button->set_focus();
    EXPECT_EQ(manager.get_focus(), nullptr);
    button->set_visible(true);
    // Visible again but disabled, the button is still refused the focus.
    button->set_enabled(false);
    button->set_focus();
    EXPECT_EQ(manager.get_focus(), nullptr);
}

TEST(ControlHooks, FireInOrderAndStopAtFalse)
{
    CControlUI c;
    std::vector<int> seen;
    c.event_hooks.add([&](UIEvent&) { seen.push_back(1); return true; });
    c.event_hooks.add([&](UIEvent&) { seen.push_back(2); return false; });
    c.event_hooks.add([&](UIEvent&) { seen.push_back(3); return true; });
    UIEvent e = make_event(UIEVENT_SETFOCUS);
    // Hooks run in the order added; the second returns false, so the third never runs.
    c.dispatch_event(e);
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
    EXPECT_FALSE(c.is_focused());   // a false hook keeps the event from the control
    int destroyed = 0;
    {
        CControlUI d;
        // The destroy hook runs exactly once, when d leaves scope at the closing brace.
        d.destroy_hooks.add([&](CControlUI&) { ++destroyed; return true; });
    }
    EXPECT_EQ(destroyed, 1);
}

TEST(ControlAttributes, CheckedApplicationTellsWhetherAClassKnowsTheName)
{
    CPaintManagerUI manager;
    // This style holds one known and one unknown name, so the "style" rows show that a style
    // counts as known when it exists, whatever it holds.
    manager.add_style(L"big", L"width=\"300\" nosuchname=\"1\"");
    struct Row
    {
        CControlUI* (*make)();
        const wchar_t* name;
        const wchar_t* value;
        bool known;
    } const rows[] = {
        {[]() -> CControlUI* { return new CControlUI; }, L"bkimage", L"a.png", true},
        {[]() -> CControlUI* { return new CControlUI; }, L"BKIMAGE", L"a.png", true},
        {[]() -> CControlUI* { return new CControlUI; }, L"widgetcolour", L"blue", false},
        {[]() -> CControlUI* { return new CControlUI; }, L"widgetcolour", L"", false},   // kept nowhere, still unknown
        {[]() -> CControlUI* { return new CControlUI; }, L"font", L"3", false},
        {[]() -> CControlUI* { return new CLabelUI; }, L"font", L"3", true},
        {[]() -> CControlUI* { return new CTextUI; }, L"textcolor", L"#FF000000", true},
        {[]() -> CControlUI* { return new CLabelUI; }, L"hotimage", L"a.png", false},
        {[]() -> CControlUI* { return new CButtonUI; }, L"hotimage", L"a.png", true},
        {[]() -> CControlUI* { return new CButtonUI; }, L"selectedimage", L"a.png", false},
        {[]() -> CControlUI* { return new COptionUI; }, L"selectedimage", L"a.png", true},
        {[]() -> CControlUI* { return new COptionUI; }, L"EnableAutoCheck", L"true", false},
        {[]() -> CControlUI* { return new CCheckBoxUI; }, L"EnableAutoCheck", L"true", true},
        {[]() -> CControlUI* { return new CLabelUI; }, L"value", L"5", false},
        {[]() -> CControlUI* { return new CProgressUI; }, L"value", L"5", true},
        {[]() -> CControlUI* { return new CVerticalLayoutUI; }, L"sepheight", L"4", true},
        {[]() -> CControlUI* { return new CHorizontalLayoutUI; }, L"sepheight", L"4", false},
        {[]() -> CControlUI* { return new CHorizontalLayoutUI; }, L"sepwidth", L"4", true},
        {[]() -> CControlUI* { return new CVerticalLayoutUI; }, L"selectedid", L"0", false},
        {[]() -> CControlUI* { return new CTabLayoutUI; }, L"selectedid", L"0", true},
        {[]() -> CControlUI* { return new CContainerUI; }, L"childalign", L"center", true},
        {[]() -> CControlUI* { return new CContainerUI; }, L"ChildAlign", L"center", false},   // exact name only
        {[]() -> CControlUI* { return new CControlUI; }, L"style", L"big", true},   // an unknown pair inside
        {[]() -> CControlUI* { return new CControlUI; }, L"style", L"missing", false},
        {[]() -> CControlUI* { return new CControlUI; }, L"innerstyle", L"nosuchname=\"1\"", true},
    };
    // Each row builds a fresh control of its class and attaches it to the manager so the style
    // rows can find "big". A name can be known to one class and not another: font is unknown to a
    // bare control but known to a label, sepheight only to a vertical layout, sepwidth only to a
    // horizontal one. Base names match in any case (BKIMAGE), but childalign only matches exactly.
    for (const Row& r : rows)
    {
        std::unique_ptr<CControlUI> c(r.make());
        c->set_manager(&manager, nullptr, false);
        EXPECT_EQ(c->apply_attribute_checked(r.name, r.value), r.known) << c->get_type_name() << " " << r.name;
        // The answer concerns this name only: a known name applied next is known.
        EXPECT_TRUE(c->apply_attribute_checked(L"name", L"n")) << r.name;
        c->set_manager(nullptr, nullptr, false);
    }
    // Names that a class applies and passes on still end as custom attributes too.
    CTabLayoutUI tab;
    EXPECT_TRUE(tab.apply_attribute_checked(L"selectedid", L"0"));
    EXPECT_STREQ(tab.get_custom_attribute(L"selectedid"), L"0");
}
