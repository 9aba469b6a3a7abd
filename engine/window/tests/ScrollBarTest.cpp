// Scroll bars on a real window: the wheel, the keys, the arrows, the track and the thumb move
// the content, and the screen shows the rows and the thumb where the position puts them.
// Separators of vertical and horizontal layouts resize them when dragged.
#include <gtest/gtest.h>

#include <windows.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "TestWindow.h"
#include "controls/ContainerUI.h"
#include "controls/LinearLayoutUI.h"
#include "controls/ScrollBarUI.h"

using namespace Lomar;
using namespace Lomar::test;

namespace {

// Eight rows of 50 pixels in a list 160 high with a plain vertical bar (16 wide, arrows at both
// ends, a track of 128 in between); six columns of 60 in a strip 200 wide with a horizontal bar
// whose height comes from the window's "HScrollBar" default list.
const COLORREF kRows[8] = {RGB(0xC0, 0, 0),    RGB(0, 0xC0, 0),    RGB(0, 0, 0xC0),    RGB(0xC0, 0xC0, 0),
                           RGB(0xC0, 0, 0xC0), RGB(0, 0xC0, 0xC0), RGB(0x80, 0x40, 0), RGB(0, 0x40, 0x80)};

std::wstring hex(COLORREF c)
{
    wchar_t text[16];
    swprintf(text, 16, L"#FF%02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c));
    return text;
}

std::wstring skin()
{
    std::wstring s = L"<Window size=\"400,160\"><Default name=\"HScrollBar\" value=\"height=&quot;12&quot;\"/>"
                     L"<HorizontalLayout>"
                     L"<VerticalLayout name=\"list\" width=\"200\" vscrollbar=\"true\" scrollstepsize=\"25\">";
    for (int i = 0; i < 8; ++i)
        s += L"<Button name=\"row" + std::to_wstring(i) + L"\" height=\"50\" bkcolor=\"" + hex(kRows[i]) + L"\"/>";
    s += L"</VerticalLayout><HorizontalLayout name=\"strip\" hscrollbar=\"true\" scrollstepsize=\"30\">";
    for (int i = 0; i < 6; ++i) s += L"<Control width=\"60\" bkcolor=\"" + hex(kRows[7 - i]) + L"\"/>";
    s += L"</HorizontalLayout></HorizontalLayout></Window>";
    return s;
}

const int kRange = 400 - 160, kTrackTop = 16, kTrack = 128, kThumb = 128 * 160 / 400;
const COLORREF kTrackColour = RGB(0xF0, 0xF0, 0xF0), kThumbNormal = RGB(0xC0, 0xC0, 0xC0),
               kThumbHot = RGB(0xA0, 0xA0, 0xA0), kThumbPushed = RGB(0x78, 0x78, 0x78),
               kArrowButton = RGB(0xDC, 0xDC, 0xDC);

int thumb_top(int pos) { return kTrackTop + static_cast<int>(static_cast<long long>(kTrack - kThumb) * pos / kRange); }

struct ScrollLog : INotifyUI
{
    std::vector<std::pair<std::wstring, uintptr_t>> scrolls;   // sender name, vertical position
    void notify(UINotify& msg) override
    {
        if (msg.type == L"scroll") scrolls.emplace_back(msg.sender ? msg.sender->get_name().data() : L"", msg.wparam);
    }
};

// Paints what is due and gives the display a moment to show it (the screen is read through
// another connection to the X server than the one the window draws through).
void show_now(HWND hwnd)
{
    UpdateWindow(hwnd);
    GdiFlush();
    pump(40);
}

// The window's pixel at a client point, as the screen shows it.
COLORREF on_screen(HWND hwnd, int x, int y)
{
    POINT p{x, y};
    ClientToScreen(hwnd, &p);
    HDC screen = GetDC(nullptr);
    const COLORREF c = GetPixel(screen, p.x, p.y);
    ReleaseDC(nullptr, screen);
    return c;
}

} // namespace

TEST(ScrollBar, WheelKeysArrowsTrackAndThumbScrollWhatTheScreenShows)
{
    TestWindow w(skin());
    HWND hwnd = w.open(400, 160);
    pump(300);
    ScrollLog log;
    w.manager().add_notifier(&log);
    auto* list = static_cast<CContainerUI*>(w.manager().find_control_by_name(L"list")->query_interface(L"Container"));
    ASSERT_NE(list, nullptr);
    CScrollBarUI* bar = list->get_vertical_scroll_bar();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->is_visible());
    EXPECT_EQ(bar->get_pos(), CUIRect(184, 0, 200, 160));
    EXPECT_EQ(list->get_scroll_range(), CUISize(0, kRange));
    EXPECT_EQ(bar->get_thumb_rect(), CUIRect(184, thumb_top(0), 200, thumb_top(0) + kThumb));

    auto key = [&](WPARAM vk) {
        SendMessageW(hwnd, WM_KEYDOWN, vk, 0);
        SendMessageW(hwnd, WM_KEYUP, vk, 0);
    };
    auto wheel = [&](int x, int y, short delta) {
        POINT s{x, y};
        ClientToScreen(hwnd, &s);
        SendMessageW(hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(delta)), MAKELPARAM(s.x, s.y));
    };
    // Clicks, then moves the pointer off the bar so that no part of it stays hot.
    auto click = [&](int x, int y) {
        SendMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
        SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        SendMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
        SendMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(50, 80));
    };
    // Takes the thumb at its middle, moves it by dy and checks the pushed look before letting go.
    auto drag = [&](int dy) {
        const CUIRect t = bar->get_thumb_rect();
        const int x = 192, y = (t.top + t.bottom) / 2;
        SendMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
        SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        SendMessageW(hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y + dy));
        show_now(hwnd);
        const CUIRect moved = bar->get_thumb_rect();
        EXPECT_EQ(on_screen(hwnd, 192, (moved.top + moved.bottom) / 2), kThumbPushed);
        SendMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(x, y + dy));
    };
    struct Step
    {
        const char* what;
        std::function<void()> act;
        int pos;               // vertical position afterwards
        COLORREF thumb;        // the thumb's look afterwards
    } const steps[] = {
        {"wheel down over a row", [&] { wheel(50, 80, -120); }, 25, kThumbNormal},
        {"wheel up", [&] { wheel(50, 80, 120); }, 0, kThumbNormal},
        {"Down on a focused row", [&] { w.manager().find_control_by_name(L"row0")->set_focus(); key(VK_DOWN); }, 25,
         kThumbNormal},
        {"Page Down: the view less a line", [&] { key(VK_NEXT); }, 25 + 135, kThumbNormal},
        {"End", [&] { key(VK_END); }, kRange, kThumbNormal},
        {"Page Down at the end stays", [&] { key(VK_NEXT); }, kRange, kThumbNormal},
        {"Home", [&] { key(VK_HOME); }, 0, kThumbNormal},
        {"the down arrow", [&] { click(192, 152); }, 25, kThumbNormal},
        {"the track below the thumb", [&] { click(192, 120); }, 25 + 135, kThumbNormal},
        {"the thumb dragged up by 33", [&] { drag(-33); }, 160 - 103, kThumbHot},
        {"the thumb dragged far down", [&] { drag(500); }, kRange, kThumbNormal},   // released off the bar
        {"a move with the button up after a release that went elsewhere lets go",
         [&] {
             SendMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(192, 118));
             SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(192, 118));
             SendMessageW(hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(192, 98));
             SendMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(192, 58));
         },
         kRange - 62, kThumbNormal},
        {"the up arrow", [&] { click(192, 4); }, kRange - 62 - 25, kThumbNormal},
    };
    int changes = 0, pos = 0;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        step.act();
        changes += step.pos != pos;
        pos = step.pos;
        EXPECT_EQ(list->get_scroll_pos(), CUISize(0, pos));
        show_now(hwnd);
        // The rows moved up by the position; the thumb sits where the position puts it.
        for (int y : {5, 80, 155})
            EXPECT_EQ(on_screen(hwnd, 50, y), kRows[(y + pos) / 50]) << "row pixel at y " << y;
        const int top = thumb_top(pos);
        EXPECT_EQ(bar->get_thumb_rect(), CUIRect(184, top, 200, top + kThumb));
        EXPECT_EQ(on_screen(hwnd, 192, top + kThumb / 2), step.thumb);
        if (top - 2 >= kTrackTop)
        {
            EXPECT_EQ(on_screen(hwnd, 192, top - 2), kTrackColour);
        }
        if (top + kThumb + 2 < kTrackTop + kTrack)
        {
            EXPECT_EQ(on_screen(hwnd, 192, top + kThumb + 2), kTrackColour);
        }
        EXPECT_EQ(on_screen(hwnd, 185, 1), kArrowButton);
    }
    // One "scroll" from the list per change of position, carrying the new position.
    ASSERT_EQ(static_cast<int>(log.scrolls.size()), changes);
    EXPECT_EQ(log.scrolls.back().first, L"list");
    EXPECT_EQ(log.scrolls.back().second, static_cast<uintptr_t>(kRange - 62 - 25));

    // The strip has no vertical bar: the wheel scrolls it sideways, by its own step.
    auto* strip = static_cast<CContainerUI*>(w.manager().find_control_by_name(L"strip")->query_interface(L"Container"));
    CScrollBarUI* hbar = strip->get_horizontal_scroll_bar();
    ASSERT_NE(hbar, nullptr);
    EXPECT_EQ(hbar->get_pos(), CUIRect(200, 148, 400, 160));   // 12 high, from the default list
    EXPECT_EQ(strip->get_scroll_range(), CUISize(360 - 200, 0));
    EXPECT_EQ(on_screen(hwnd, 235, 50), kRows[7]);
    wheel(300, 50, -120);
    show_now(hwnd);
    EXPECT_EQ(strip->get_scroll_pos(), CUISize(30, 0));
    EXPECT_EQ(on_screen(hwnd, 225, 50), kRows[7]);   // (25 + 30) / 60: still the first column
    EXPECT_EQ(on_screen(hwnd, 235, 50), kRows[6]);   // (35 + 30) / 60: the second one
    w.manager().remove_notifier(&log);
    DestroyWindow(hwnd);
}

// Content that fits shows no bar; growing past the view shows one and narrows the rows; a
// position beyond the new range is pulled back.
TEST(ScrollBar, ShowsOnlyWhileTheContentOverflows)
{
    TestWindow w(L"<Window size=\"200,100\"><VerticalLayout name=\"list\" vscrollbar=\"true\">"
                 L"<Control name=\"a\" height=\"60\"/><Control name=\"b\" height=\"30\"/></VerticalLayout></Window>");
    HWND hwnd = w.open(200, 100);
    pump(200);
    auto* list = static_cast<CContainerUI*>(w.manager().find_control_by_name(L"list")->query_interface(L"Container"));
    CControlUI* b = w.manager().find_control_by_name(L"b");
    EXPECT_FALSE(list->get_vertical_scroll_bar()->is_visible());
    EXPECT_EQ(b->get_pos(), CUIRect(0, 60, 200, 90));
    b->set_fixed_height(90);
    pump(100);
    EXPECT_TRUE(list->get_vertical_scroll_bar()->is_visible());
    EXPECT_EQ(list->get_scroll_range(), CUISize(0, 50));
    EXPECT_EQ(b->get_pos(), CUIRect(0, 60, 184, 150));
    // A step as large as a skin may write goes to the end and back, not round past it.
    list->set_scroll_step_size(INT_MAX);
    list->line_down();
    EXPECT_EQ(list->get_scroll_pos(), CUISize(0, 50));
    list->line_down();
    EXPECT_EQ(list->get_scroll_pos(), CUISize(0, 50));
    list->line_up();
    EXPECT_EQ(list->get_scroll_pos(), CUISize(0, 0));
    list->set_scroll_pos(CUISize(0, 50));
    EXPECT_EQ(b->get_pos(), CUIRect(0, 10, 184, 100));
    b->set_fixed_height(50);   // 110 in all: the range shrinks to 10
    pump(100);
    EXPECT_EQ(list->get_scroll_pos(), CUISize(0, 10));
    EXPECT_EQ(b->get_pos(), CUIRect(0, 50, 184, 100));
    b->set_fixed_height(30);
    pump(100);
    EXPECT_FALSE(list->get_vertical_scroll_bar()->is_visible());
    EXPECT_EQ(list->get_scroll_pos(), CUISize(0, 0));
    EXPECT_EQ(b->get_pos(), CUIRect(0, 60, 200, 90));
    DestroyWindow(hwnd);
}

// Dragging a separator resizes its layout within the layout's min and max: with the ghost
// strip shown until release, or at once with "sepimm"; at the far edge for a negative size.
TEST(Separator, DraggingResizesTheLayoutWithinItsLimits)
{
    TestWindow w(L"<Window size=\"300,200\"><HorizontalLayout>"
                 L"<VerticalLayout><VerticalLayout name=\"ghosted\" height=\"80\" maxheight=\"150\" sepheight=\"6\" "
                 L"bkcolor=\"#FF0000C0\"/><Control bkcolor=\"#FFFFFFFF\"/></VerticalLayout>"
                 L"<VerticalLayout><Control bkcolor=\"#FFFFFFFF\"/><VerticalLayout name=\"immediate\" height=\"80\" "
                 L"minheight=\"40\" sepheight=\"-6\" sepimm=\"true\" bkcolor=\"#FF00C000\"/></VerticalLayout>"
                 L"<HorizontalLayout name=\"wide\" width=\"60\" sepwidth=\"5\" sepimm=\"true\" bkcolor=\"#FFC00000\"/>"
                 L"</HorizontalLayout></Window>");
    HWND hwnd = w.open(300, 200);
    pump(200);
    auto* ghosted = static_cast<CLinearLayoutUI*>(w.manager().find_control_by_name(L"ghosted")->query_interface(L"VerticalLayout"));
    auto* immediate = w.manager().find_control_by_name(L"immediate");
    auto* wide = w.manager().find_control_by_name(L"wide");
    ASSERT_EQ(ghosted->get_pos(), CUIRect(0, 0, 120, 80));
    EXPECT_EQ(ghosted->separator_rect(), CUIRect(0, 74, 120, 80));
    auto press = [&](int x, int y) {
        SendMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
        SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    };
    auto move = [&](int x, int y) { SendMessageW(hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y)); };
    auto release = [&](int x, int y) { SendMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(x, y)); };

    // Ghosted: the layout keeps its size while the dark strip follows the pointer.
    press(60, 77);
    move(60, 117);
    show_now(hwnd);
    EXPECT_EQ(ghosted->get_pos().height(), 80);
    const COLORREF ghost_on_white = on_screen(hwnd, 60, 117);
    EXPECT_LT(GetRValue(ghost_on_white), 0x60);   // 0xAA black over white
    EXPECT_GT(GetRValue(ghost_on_white), 0x40);
    EXPECT_EQ(on_screen(hwnd, 60, 100), RGB(0xFF, 0xFF, 0xFF));   // no ghost above it
    move(60, 400);   // past the max height: held at 150
    release(60, 400);
    pump(100);
    EXPECT_EQ(ghosted->get_pos(), CUIRect(0, 0, 120, 150));
    show_now(hwnd);
    EXPECT_EQ(on_screen(hwnd, 60, 140), RGB(0, 0, 0xC0));
    EXPECT_EQ(on_screen(hwnd, 60, 160), RGB(0xFF, 0xFF, 0xFF));   // the ghost is gone

    // Immediate, strip at the top: dragging up grows it at once, down to its min height.
    const CUIRect before = immediate->get_pos();
    EXPECT_EQ(before, CUIRect(120, 120, 240, 200));
    press(180, 122);
    move(180, 92);
    pump(50);
    EXPECT_EQ(immediate->get_pos(), CUIRect(120, 90, 240, 200));
    move(180, 400);
    pump(50);
    EXPECT_EQ(immediate->get_pos(), CUIRect(120, 160, 240, 200));
    release(180, 400);

    // A horizontal layout's separator on its right edge.
    press(298, 50);
    move(258, 50);
    release(258, 50);
    pump(50);
    EXPECT_EQ(wide->get_pos().width(), 20);
    DestroyWindow(hwnd);
}
