// A window moved to a monitor of another scale (WM_DPICHANGED, sent as the system sends it):
// the suggested rectangle, the layout at the new scale, fonts and caption for it, and the
// page, state and values it had.
#include <gtest/gtest.h>

#include "TestWindow.h"
#include "controls/ProgressUI.h"
#include "controls/TabLayoutUI.h"

using namespace Lomar;
using namespace Lomar::test;

namespace {

// Two floating buttons that touch at x = 37, and a progress bar on the second page.
const wchar_t kSkin[] =
    L"<Window size=\"200,100\" caption=\"0,0,0,40\">"
    L"<Font id=\"0\" name=\"Arial\" size=\"12\"/>"
    L"<VerticalLayout bkcolor=\"#FF202040\">"
    L"<Button name=\"left\" float=\"true\" pos=\"0,50,37,71\"/>"
    L"<Button name=\"right\" float=\"true\" pos=\"37,50,75,71\"/>"
    L"<TabLayout name=\"pages\" height=\"40\">"
    L"<Label name=\"first\" font=\"0\" text=\"4.0 MB\"/>"
    L"<Progress name=\"bar\" min=\"0\" max=\"100\" bkcolor=\"#FF000000\"/>"
    L"</TabLayout></VerticalLayout></Window>";

constexpr UINT kWmDpiChanged = 0x02E0;

LONG font_height(TestWindow& w, int id)
{
    LOGFONTW lf{};
    GetObjectW(w.manager().get_font(id), sizeof(lf), &lf);
    return lf.lfHeight;
}

} // namespace

TEST(DpiChange, TheWindowTakesTheSuggestedRectangleAndKeepsItsState)
{
    TestWindow w(kSkin);
    ASSERT_NE(w.open(), nullptr);
    pump(200);
    auto* pages = static_cast<CTabLayoutUI*>(w.manager().find_control_by_name(L"pages"));
    auto* bar = static_cast<CProgressUI*>(w.manager().find_control_by_name(L"bar"));
    ASSERT_TRUE(pages && bar);
    ASSERT_TRUE(pages->select_item(1));
    bar->set_value(40);
    pump(100);
    const int base_percent = w.manager().get_scale_percent();
    ASSERT_EQ(base_percent, 100) << "the test display runs at 96 DPI";

    struct Row
    {
        int dpi;
        int width, height;        // 200 x 100 at the scale
        int touch, right_edge;    // 37 and 75 at the scale, edges rounded alone
        int caption;              // 40 at the scale
        LONG font;                // -12 at the scale
    } rows[] = {
        {120, 250, 125, 46, 94, 50, -15},
        {144, 300, 150, 56, 113, 60, -18},
        {168, 350, 175, 65, 131, 70, -21},
        {192, 400, 200, 74, 150, 80, -24},
        {96, 200, 100, 37, 75, 40, -12},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.dpi);
        RECT suggested{30, 40, 30 + row.width, 40 + row.height};
        EXPECT_EQ(SendMessageW(w.get_hwnd(), kWmDpiChanged, MAKEWPARAM(row.dpi, row.dpi),
                               reinterpret_cast<LPARAM>(&suggested)),
                  0);
        pump(150);
        RECT wr;
        GetWindowRect(w.get_hwnd(), &wr);
        EXPECT_EQ(wr.left, 30);
        EXPECT_EQ(wr.top, 40);
        EXPECT_EQ(wr.right - wr.left, row.width);
        EXPECT_EQ(wr.bottom - wr.top, row.height);

        const CUIRect left = w.manager().find_control_by_name(L"left")->get_pos();
        const CUIRect right = w.manager().find_control_by_name(L"right")->get_pos();
        EXPECT_EQ(left.right, row.touch);
        EXPECT_EQ(right.left, row.touch);   // no gap, no overlap
        EXPECT_EQ(right.right, row.right_edge);
        EXPECT_EQ(font_height(w, 0), row.font);

        POINT origin{0, 0};
        ClientToScreen(w.get_hwnd(), &origin);
        EXPECT_EQ(SendMessageW(w.get_hwnd(), WM_NCHITTEST, 0, MAKELPARAM(origin.x + 150, origin.y + row.caption - 1)),
                  HTCAPTION);
        EXPECT_EQ(SendMessageW(w.get_hwnd(), WM_NCHITTEST, 0, MAKELPARAM(origin.x + 150, origin.y + row.caption)),
                  HTCLIENT);

        // The page and the value are the ones the window had; the frame has the new size.
        EXPECT_EQ(pages->get_cur_sel(), 1);
        EXPECT_EQ(bar->get_value(), 40);
        EXPECT_EQ(w.manager().get_frame_size(), CUISize(row.width, row.height));
    }
    DestroyWindow(w.get_hwnd());
}
