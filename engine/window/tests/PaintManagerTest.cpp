// Paint manager behaviour on real windows: timers, invalidation, queued notifications,
// layered frames with the alpha repair.
#include <gtest/gtest.h>

#include <cwchar>
#include <vector>

#include "TestWindow.h"
#include "controls/ContainerUI.h"
#include "resources/DibSection.h"

using namespace Lomar;
using namespace Lomar::test;

namespace {

const wchar_t kPlain[] =
    L"<Window size=\"200,100\"><VerticalLayout bkcolor=\"#FF000080\"><Button name=\"b\" height=\"30\"/>"
    L"<Control name=\"c\"/></VerticalLayout></Window>";

// A plain popup window filled with one colour.
class Backdrop
{
public:
    explicit Backdrop(COLORREF color) : m_brush(CreateSolidBrush(color)) {}
    ~Backdrop()
    {
        if (m_window) DestroyWindow(m_window);
        DeleteObject(m_brush);
    }
    bool open(int x, int y, int w, int h)
    {
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hbrBackground = m_brush;
        wc.lpszClassName = L"VxTestBackdrop";
        UnregisterClassW(wc.lpszClassName, wc.hInstance);   // the brush is this backdrop's own
        RegisterClassW(&wc);
        m_window = CreateWindowExW(0, wc.lpszClassName, nullptr, WS_POPUP, x, y, w, h, nullptr, nullptr,
                                   wc.hInstance, nullptr);
        if (!m_window) return false;
        ShowWindow(m_window, SW_SHOWNOACTIVATE);
        UpdateWindow(m_window);
        return true;
    }

private:
    HBRUSH m_brush;
    HWND m_window = nullptr;
};

// A control that writes its text with plain GDI, as an application's own control might.
class GdiTextControl : public CControlUI
{
public:
    explicit GdiTextControl(const wchar_t* text) : m_text(text) {}
    void paint_text(HDC dc) override
    {
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(255, 255, 255));
        HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        TextOutW(dc, m_item.left + 4, m_item.top + 4, m_text, static_cast<int>(wcslen(m_text)));
        SelectObject(dc, old);
    }

private:
    const wchar_t* m_text;
};

// The screen's pixels (0x00BBGGRR, as COLORREF) over a window's top-left width x height.
class ScreenShot
{
public:
    ScreenShot(HWND window, int width, int height) : m_width(width), m_pixels(size_t(width) * height)
    {
        RECT wr;
        GetWindowRect(window, &wr);
        HDC screen = GetDC(nullptr);
        HDC dc = CreateCompatibleDC(screen);
        uint32_t* bits = nullptr;
        HBITMAP bitmap = create_dib32(screen, width, height, true, &bits);
        HGDIOBJ old = SelectObject(dc, bitmap);
        BitBlt(dc, 0, 0, width, height, screen, wr.left, wr.top, SRCCOPY);
        GdiFlush();
        for (size_t i = 0; bits && i < m_pixels.size(); ++i)
            m_pixels[i] = RGB((bits[i] >> 16) & 0xFF, (bits[i] >> 8) & 0xFF, bits[i] & 0xFF);
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
        ReleaseDC(nullptr, screen);
    }
    COLORREF at(int x, int y) const { return m_pixels[size_t(y) * m_width + x]; }
    // Pixels of the rectangle whose green channel is high: white or light text. The panel is
    // black and the backdrop magenta, both without green.
    int bright_in(const CUIRect& r) const
    {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) n += GetGValue(at(x, y)) > 0xC0;
        return n;
    }
    int count_in(const CUIRect& r, COLORREF color) const
    {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) n += at(x, y) == color;
        return n;
    }

private:
    int m_width;
    std::vector<COLORREF> m_pixels;
};

} // namespace

TEST(PaintManager, TimerIdsWrapAndRestartsReuseTheRecord)
{
    TestWindow w(kPlain);
    HWND hwnd = w.open();
    pump(100);
    CPaintManagerUI& m = w.manager();
    CControlUI* c = m.find_control_by_name(L"c");
    ASSERT_TRUE(m.set_timer(c, 1, 10000));
    EXPECT_FALSE(m.set_timer(c, 1, 10000));    // already running
    ASSERT_TRUE(m.set_timer(c, 2, 10000));
    EXPECT_EQ(m.timer_at(0)->win32_id, 17u);
    EXPECT_EQ(m.timer_at(1)->win32_id, 18u);
    EXPECT_TRUE(m.kill_timer(c, 1));
    EXPECT_FALSE(m.kill_timer(c, 1));
    EXPECT_TRUE(m.set_timer(c, 1, 10000));     // restarted under its old id
    EXPECT_EQ(m.timer_count(), 2);
    EXPECT_EQ(m.timer_at(0)->win32_id, 17u);
    for (UINT_PTR id = 3; id <= 223; ++id) ASSERT_TRUE(m.set_timer(c, id, 10000));
    EXPECT_EQ(m.timer_at(m.timer_count() - 1)->win32_id, 239u);
    ASSERT_TRUE(m.set_timer(c, 224, 10000));
    EXPECT_EQ(m.timer_at(m.timer_count() - 1)->win32_id, 0u);
    m.kill_timers_of(c);
    EXPECT_EQ(m.timer_count(), 0);

    ASSERT_TRUE(m.set_timer(c, 42, 20));
    pump(150);
    EXPECT_GE(w.count(L"timer:c"), 1);
    DestroyWindow(hwnd);
}

TEST(PaintManager, InvalidateClampsToTheClientOrigin)
{
    TestWindow w(kPlain);
    HWND hwnd = w.open();
    pump(100);
    w.manager().invalidate(CUIRect(-10, -20, 30, 40));
    EXPECT_EQ(w.manager().get_layered_update().left, 0);
    EXPECT_EQ(w.manager().get_layered_update().top, 0);
    RECT upd;
    ASSERT_TRUE(GetUpdateRect(hwnd, &upd, FALSE));
    EXPECT_EQ(upd.left, 0);
    EXPECT_EQ(upd.top, 0);
    EXPECT_GE(upd.right, 30);
    DestroyWindow(hwnd);
}

TEST(PaintManager, QueuedNotificationsArriveLaterAndLoseDeadSenders)
{
    TestWindow w(kPlain);
    HWND hwnd = w.open();
    pump(100);
    CPaintManagerUI& m = w.manager();
    CControlUI* c = m.find_control_by_name(L"c");
    w.log.clear();
    m.send_notify(c, L"later", 0, 0, true);
    EXPECT_TRUE(w.log.empty());
    struct Sender : INotifyUI
    {
        void notify(UINotify& msg) override
        {
            if (msg.type == L"later2") null_sender = msg.sender == nullptr;
        }
        bool null_sender = false;
    } listener;
    m.add_notifier(&listener);
    auto* doomed = new CControlUI;
    static_cast<CContainerUI*>(m.get_root()->query_interface(L"Container"))->add(doomed);
    m.send_notify(doomed, L"later2", 0, 0, true);
    static_cast<CContainerUI*>(m.get_root()->query_interface(L"Container"))->remove(doomed);
    pump(100);
    EXPECT_EQ(w.count(L"later:c"), 1);
    EXPECT_TRUE(listener.null_sender);
    m.remove_notifier(&listener);
    DestroyWindow(hwnd);
}

TEST(PaintManager, LayeredFrameKeepsTransparencyAndRepairsGdiText)
{
    // A magenta backdrop window under the layered one, so that what shows through is known.
    Backdrop backdrop(RGB(255, 0, 255));
    ASSERT_TRUE(backdrop.open(40, 40, 300, 200));
    // Left half: an opaque black panel with text (drawn by GDI+, since the window is layered).
    // Right half: transparent but for white text a control draws with plain GDI, which leaves
    // the alpha of its pixels at 0: only the manager's alpha repair makes them show.
    const wchar_t skin[] =
        L"<Window size=\"200,100\" bktrans=\"true\"><HorizontalLayout>"
        L"<Label name=\"t\" width=\"100\" bkcolor=\"#FF000000\" text=\"HHHH\" textcolor=\"#FFFFFFFF\"/>"
        L"<VerticalLayout name=\"right\"/></HorizontalLayout></Window>";
    TestWindow w(skin);
    HWND hwnd = w.open();
    pump(100);
    auto* gdi_text = new GdiTextControl(L"HHHH");
    gdi_text->set_fixed_height(40);
    static_cast<CContainerUI*>(w.manager().find_control_by_name(L"right")->query_interface(L"Container"))
        ->add(gdi_text);
    pump(300);
    ASSERT_TRUE(w.manager().is_layered());
    EXPECT_TRUE(GetWindowLongW(hwnd, GWL_EXSTYLE) & WS_EX_LAYERED);
    ASSERT_EQ(gdi_text->get_pos(), CUIRect(100, 0, 200, 40));

    // What the screen shows where the window is: the frame pushed by the layered paint cycle.
    const ScreenShot shot(hwnd, 200, 100);
    const COLORREF magenta = RGB(255, 0, 255);
    EXPECT_EQ(shot.at(5, 5), RGB(0, 0, 0));          // the panel covers the backdrop
    EXPECT_EQ(shot.at(150, 80), magenta);            // the empty part lets it through
    EXPECT_GT(shot.bright_in(CUIRect(0, 0, 100, 100)), 0);     // the panel's GDI+ text
    EXPECT_GT(shot.bright_in(CUIRect(100, 0, 200, 40)), 0);    // the GDI text, repaired
    // Between the GDI letters the frame stays transparent: the repair only touches what was drawn.
    EXPECT_GT(shot.count_in(CUIRect(100, 0, 200, 40), magenta), 0);
    DestroyWindow(hwnd);
}

TEST(PaintManager, LayeredWindowPushesWhatChangedAndTheWholeFrameAfterALayoutOrAShow)
{
    const wchar_t skin[] =
        L"<Window size=\"200,100\" bktrans=\"true\"><VerticalLayout bkcolor=\"#FF000080\">"
        L"<Button name=\"b\" float=\"true\" pos=\"20,20,80,50\" bkcolor=\"#FF404040\" hotbkcolor=\"#FF00C000\" "
        L"pushedbkcolor=\"#FFC00000\"/></VerticalLayout></Window>";
    TestWindow w(skin);
    HWND hwnd = w.open();
    CPaintManagerUI& m = w.manager();
    // The real pointer rests on the window, away from the button, so that the window keeps the
    // mouse while the test sends it moves of its own.
    POINT rest{150, 80};
    ClientToScreen(hwnd, &rest);
    SetCursorPos(rest.x, rest.y);
    pump(300);
    ASSERT_TRUE(m.is_layered());
    const CUIRect client(0, 0, 200, 100), button(20, 20, 80, 50);
    EXPECT_GE(m.get_frame_count(), 1u);
    EXPECT_EQ(m.get_last_frame_rect(), client);   // the first frame is whole

    const COLORREF grey = RGB(0x40, 0x40, 0x40), green = RGB(0, 0xC0, 0), red = RGB(0xC0, 0, 0);
    const COLORREF navy = RGB(0, 0, 0x80);
    struct Step
    {
        const char* what;
        UINT message;
        WPARAM keys;
        CUIPoint point;
        int times;
        uint32_t frames;     // frames shown by the step
        COLORREF looks;      // the button on the screen afterwards
    } steps[] = {
        {"onto the button", WM_MOUSEMOVE, 0, {50, 35}, 1, 1, green},
        {"within the button", WM_MOUSEMOVE, 0, {52, 36}, 5, 0, green},
        {"press", WM_LBUTTONDOWN, MK_LBUTTON, {50, 35}, 1, 1, red},
        {"held moves inside", WM_MOUSEMOVE, MK_LBUTTON, {55, 40}, 20, 0, red},
        {"held move out", WM_MOUSEMOVE, MK_LBUTTON, {120, 80}, 1, 1, green},
        {"held moves outside", WM_MOUSEMOVE, MK_LBUTTON, {130, 85}, 5, 0, green},
        {"held move back in", WM_MOUSEMOVE, MK_LBUTTON, {30, 30}, 1, 1, red},
        {"release inside", WM_LBUTTONUP, 0, {30, 30}, 1, 1, green},
        {"off the button", WM_MOUSEMOVE, 0, {150, 80}, 1, 1, grey},
    };
    for (const Step& s : steps)
    {
        const uint32_t before = m.get_frame_count();
        for (int i = 0; i < s.times; ++i)
        {
            SendMessageW(hwnd, s.message, s.keys, at(s.point.x + i % 3, s.point.y));
            UpdateWindow(hwnd);
        }
        EXPECT_EQ(m.get_frame_count() - before, s.frames) << s.what;
        EXPECT_FALSE(GetUpdateRect(hwnd, nullptr, FALSE)) << s.what;
        if (s.frames > 0)
        {
            EXPECT_EQ(m.get_last_frame_rect(), button) << s.what;   // only the button travels
        }
        const ScreenShot shot(hwnd, 200, 100);
        EXPECT_EQ(shot.at(50, 35), s.looks) << s.what;
        EXPECT_EQ(shot.at(10, 10), navy) << s.what;
        EXPECT_EQ(shot.at(150, 80), navy) << s.what;
    }
    EXPECT_EQ(w.count(L"click:b"), 1);

    // A resize lays the tree out again: the next frame is whole, and shows it.
    SetWindowPos(hwnd, nullptr, 0, 0, 240, 120, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    UpdateWindow(hwnd);
    EXPECT_EQ(m.get_last_frame_rect(), CUIRect(0, 0, 240, 120));
    EXPECT_EQ(ScreenShot(hwnd, 240, 120).at(230, 110), navy);

    // Hidden and shown again, the window gets a whole frame with its next change.
    ShowWindow(hwnd, SW_HIDE);
    ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    SendMessageW(hwnd, WM_MOUSEMOVE, 0, at(50, 35));
    UpdateWindow(hwnd);
    EXPECT_EQ(m.get_last_frame_rect(), CUIRect(0, 0, 240, 120));
    const ScreenShot shown(hwnd, 240, 120);
    EXPECT_EQ(shown.at(50, 35), green);
    EXPECT_EQ(shown.at(230, 110), navy);
    DestroyWindow(hwnd);
}
