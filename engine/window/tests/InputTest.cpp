// Input routing on a real window through posted messages: access keys, right button and
// context menu, wheel direction, cursor requests, key-up after a focus move.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <string>

#include "TestWindow.h"
#include "controls/ControlUI.h"

using namespace Lomar;
using namespace Lomar::test;

namespace {

// Each control here serves one test: the label's access key "n" should reach the button after it,
// "target" raises a context menu, "other" has an access key but is disabled, and "plain" is a bare
// Control with no input behaviour of its own.
const wchar_t kSkin[] =
    L"<Window size=\"300,200\"><VerticalLayout>"
    L"<Label name=\"caption\" text=\"Name\" shortcut=\"n\" height=\"20\"/>"
    L"<Button name=\"target\" height=\"30\" menu=\"true\"/>"
    L"<Button name=\"other\" height=\"30\" shortcut=\"o\" enabled=\"false\"/>"
    L"<Control name=\"plain\" height=\"30\"/>"
    L"</VerticalLayout></Window>";

// Keeps copies of the events passed to the hooks of the controls it watches, in order of arrival,
// so a test can check what a control received after the messages were sent.
struct EventLog
{
    std::vector<UIEvent> events;
    void watch(CControlUI* c)
    {
        // The lambda captures the log by pointer, so the log must stay alive for as long as the
        // control can still raise events.
        c->event_hooks.add([this](UIEvent& e) {
            events.push_back(e);
            return true;
        });
    }
    // Scans from the newest entry, so a repeated event type gives its latest occurrence; returns
    // nullptr if no event of that type was recorded. The pointer points into the vector and is
    // valid only until the next push_back.
    const UIEvent* last(int type) const
    {
        for (auto it = events.rbegin(); it != events.rend(); ++it)
            if (it->type == type) return &*it;
        return nullptr;
    }
};

// The text the tooltip window holds for the tool of the host window.
std::wstring tip_text(HWND tip, HWND host)
{
    wchar_t text[256] = L"";
    TOOLINFOW ti{};
    // The tool is looked up by the host window and an id equal to that same handle, so this finds
    // only a tool registered under the window handle itself.
    ti.cbSize = TTTOOLINFOW_V2_SIZE;
    ti.hwnd = host;
    ti.uId = reinterpret_cast<UINT_PTR>(host);
    ti.lpszText = text;
    // The wParam is the buffer's size in characters (256), not in bytes.
    SendMessageW(tip, TTM_GETTEXTW, sizeof text / sizeof text[0], reinterpret_cast<LPARAM>(&ti));
    return text;
}

// An integer midpoint in client coordinates: a control at 0,20 to 300,50 gives 150,35.
POINT centre(TestWindow& w, const wchar_t* name)
{
    const CUIRect& r = w.manager().find_control_by_name(name)->get_pos();
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

} // namespace

TEST(Input, AltAccessKeyOfALabelActivatesTheNextControl)
{
    TestWindow w(kSkin);
    HWND hwnd = w.open();
    pump(200);
    // A WM_SYSCHAR for 'n' is what Alt+N produces. It is handed to the static translate_message
    // directly, not through the message loop.
    MSG msg{hwnd, WM_SYSCHAR, L'n', 0, 0, {0, 0}};
    EXPECT_TRUE(CPaintManagerUI::translate_message(&msg));
    // The label takes no click itself: its access key goes on to the next control, which is
    // clicked and takes the focus.
    EXPECT_EQ(w.count(L"click:target"), 1);
    EXPECT_EQ(w.manager().get_focus(), w.manager().find_control_by_name(L"target"));
    MSG disabled{hwnd, WM_SYSCHAR, L'O', 0, 0, {0, 0}};
    EXPECT_FALSE(CPaintManagerUI::translate_message(&disabled));   // disabled controls are passed over
    EXPECT_EQ(w.count(L"click:other"), 0);
    DestroyWindow(hwnd);
}

TEST(Input, RightClickGivesDownUpAndAContextMenuNamingTheControl)
{
    TestWindow w(kSkin);
    HWND hwnd = w.open();
    pump(200);
    CControlUI* target = w.manager().find_control_by_name(L"target");
    EventLog log;
    log.watch(target);
    POINT p = centre(w, L"target");
    // Pressing the right button alone is enough to move the focus to the control under it.
    SendMessageW(hwnd, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(p.x, p.y));
    EXPECT_EQ(w.manager().get_focus(), target);
    SendMessageW(hwnd, WM_RBUTTONUP, 0, MAKELPARAM(p.x, p.y));
    // WM_CONTEXTMENU carries screen coordinates, unlike the button messages.
    POINT s = p;
    ClientToScreen(hwnd, &s);
    SendMessageW(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(s.x, s.y));
    ASSERT_NE(log.last(UIEVENT_RBUTTONDOWN), nullptr);
    ASSERT_NE(log.last(UIEVENT_RBUTTONUP), nullptr);
    const UIEvent* menu = log.last(UIEVENT_CONTEXTMENU);
    ASSERT_NE(menu, nullptr);
    // The context-menu event names its control through lparam, as a pointer.
    EXPECT_EQ(menu->lparam, reinterpret_cast<intptr_t>(target));
    EXPECT_EQ(w.count(L"menu:target"), 1);
    // No capture may remain after the right button is released.
    EXPECT_EQ(w.manager().get_capture(), nullptr);
    DestroyWindow(hwnd);
}

TEST(Input, WheelDirectionInTheLowWord)
{
    TestWindow w(kSkin);
    HWND hwnd = w.open();
    pump(200);
    EventLog log;
    log.watch(w.manager().find_control_by_name(L"plain"));
    POINT p = centre(w, L"plain");
    ClientToScreen(hwnd, &p);
    struct Row
    {
        // The delta the system puts in the high word of wParam, and the direction flag expected in
        // the low word of the event: -120 (toward the user) gives 1, and +120 gives 0.
        short delta;
        WORD low;
    } rows[] = {{-120, 1}, {120, 0}};
    for (const Row& r : rows)
    {
        // WM_MOUSEWHEEL carries screen coordinates, hence the ClientToScreen at the start.
        SendMessageW(hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(r.delta)), MAKELPARAM(p.x, p.y));
        const UIEvent* e = log.last(UIEVENT_SCROLLWHEEL);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(LOWORD(e->wparam), r.low) << r.delta;
    }
    DestroyWindow(hwnd);
}

TEST(Input, KeyUpGoesToTheControlThatGotTheKeyDown)
{
    TestWindow w(kSkin);
    HWND hwnd = w.open();
    pump(200);
    CControlUI* target = w.manager().find_control_by_name(L"target");
    EventLog log;
    log.watch(target);
    target->set_focus();
    SendMessageW(hwnd, WM_KEYDOWN, L'A', 0);
    // The focus is cleared between key-down and key-up; the key-up must still reach the control
    // that got the key-down.
    w.manager().set_focus(nullptr);
    SendMessageW(hwnd, WM_KEYUP, L'A', 0);
    ASSERT_NE(log.last(UIEVENT_KEYDOWN), nullptr);
    ASSERT_NE(log.last(UIEVENT_KEYUP), nullptr);
    EXPECT_EQ(log.last(UIEVENT_KEYUP)->key, L'A');
    DestroyWindow(hwnd);
}

TEST(Input, SetCursorOnlyForControlsThatAskForIt)
{
    TestWindow w(kSkin);
    HWND hwnd = w.open();
    pump(200);
    CControlUI* target = w.manager().find_control_by_name(L"target");
    CControlUI* plain = w.manager().find_control_by_name(L"plain");
    EventLog tlog, plog;
    tlog.watch(target);
    plog.watch(plain);
    auto cursor_over = [&](const wchar_t* name) {
        POINT p = centre(w, name);
        ClientToScreen(hwnd, &p);
        // WM_SETCURSOR carries only a hit-test code and a mouse message, not a position, so the
        // real cursor is moved over the control first.
        SetCursorPos(p.x, p.y);
        return SendMessageW(hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    };
    // TRUE means the window set the cursor itself instead of leaving it to the default handling.
    EXPECT_EQ(cursor_over(L"target"), TRUE);
    EXPECT_NE(tlog.last(UIEVENT_SETCURSOR), nullptr);
    cursor_over(L"plain");
    EXPECT_EQ(plog.last(UIEVENT_SETCURSOR), nullptr);   // a plain Control leaves the class cursor
    DestroyWindow(hwnd);
}

TEST(Input, HoverShowsTheTooltipWithTheFirstControlsMaximumWidth)
{
    TestWindow w(L"<Window size=\"300,200\"><VerticalLayout>"
                 L"<Button name=\"a\" height=\"40\" tooltip=\"first tip\"/>"
                 L"<Button name=\"b\" height=\"40\" tooltip=\"second\"/>"
                 L"<Button name=\"c\" height=\"40\"/></VerticalLayout></Window>");
    HWND hwnd = w.open();
    pump(200);
    // The widths are set after the window opens, and they differ so the test can tell which one
    // the tooltip took.
    w.manager().find_control_by_name(L"a")->set_tooltip_width(180);
    w.manager().find_control_by_name(L"b")->set_tooltip_width(90);
    auto hover = [&](int y) {
        SendMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(50, y));
        return SendMessageW(hwnd, WM_MOUSEHOVER, 0, MAKELPARAM(50, y));
    };
    hover(20);
    // Other windows may own tooltip windows of the same class, so the search walks them until it
    // finds the one owned by this window.
    HWND tip = FindWindowExW(nullptr, nullptr, L"tooltips_class32", nullptr);
    while (tip && GetWindow(tip, GW_OWNER) != hwnd) tip = FindWindowExW(nullptr, tip, L"tooltips_class32", nullptr);
    ASSERT_NE(tip, nullptr);
    EXPECT_TRUE(IsWindowVisible(tip));
    EXPECT_EQ(tip_text(tip, hwnd), L"first tip");
    EXPECT_EQ(SendMessageW(tip, TTM_GETMAXTIPWIDTH, 0, 0), 180);
    SendMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(50, 60));   // to "b": the tip hides
    EXPECT_FALSE(IsWindowVisible(tip));
    hover(60);
    EXPECT_TRUE(IsWindowVisible(tip));
    EXPECT_EQ(tip_text(tip, hwnd), L"second");
    EXPECT_EQ(SendMessageW(tip, TTM_GETMAXTIPWIDTH, 0, 0), 180);   // set once, by the first control
    hover(100);   // "c" has no tip: none shows
    EXPECT_FALSE(IsWindowVisible(tip));
    SendMessageW(hwnd, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(tip));   // closing destroys the tooltip window
}

namespace {

// A window that asks before it closes: here it always stays open.
class StayingWindow : public TestWindow
{
public:
    using TestWindow::TestWindow;
    // Counting the request and marking it handled keeps the base class from closing the window.
    LRESULT on_close(UINT, WPARAM, LPARAM, bool& handled) override
    {
        ++close_requests;
        handled = true;
        return 0;
    }
    int close_requests = 0;
};

} // namespace

// A button held while the window is asked to close: it lets go without a click, the hover
// goes, and the release that follows (the user lets the mouse button up) clicks nothing. Both
// for a window that stays open and for one that closes.
TEST(Input, CloseReleasesTheHeldButtonWithoutAClick)
{
    // Both windows are built on each pass, but only the chosen one is opened.
    for (bool stays : {true, false})
    {
        SCOPED_TRACE(stays ? "the window stays open" : "the window closes");
        StayingWindow staying(kSkin);
        TestWindow closing(kSkin);
        TestWindow& w = stays ? static_cast<TestWindow&>(staying) : closing;
        HWND hwnd = w.open();
        pump(200);
        CControlUI* target = w.manager().find_control_by_name(L"target");
        EventLog log;
        log.watch(target);
        POINT p = centre(w, L"target");
        SendMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
        ASSERT_EQ(w.manager().get_hover(), target);
        SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
        ASSERT_EQ(w.manager().get_capture(), target);
        // Before the close, both the engine's capture and the system capture are held by the
        // pressed button.
        ASSERT_EQ(GetCapture(), hwnd);

        // The close request arrives while the left button is still down.
        SendMessageW(hwnd, WM_CLOSE, 0, 0);
        pump(100);
        EXPECT_EQ(w.count(L"click:target"), 0);
        if (stays)
        {
            ASSERT_TRUE(IsWindow(hwnd));
            EXPECT_EQ(staying.close_requests, 1);
            EXPECT_EQ(w.manager().get_capture(), nullptr);
            EXPECT_EQ(w.manager().get_hover(), nullptr);
            // The system capture is released as well, not just the engine's own record of it.
            EXPECT_NE(GetCapture(), hwnd);
            ASSERT_NE(log.last(UIEVENT_MOUSELEAVE), nullptr);
            // The release that comes after the close must not turn into a click.
            SendMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
            pump(100);
            EXPECT_EQ(w.count(L"click:target"), 0);
            // The button works as before afterwards.
            SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
            SendMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
            pump(100);
            EXPECT_EQ(w.count(L"click:target"), 1);
            DestroyWindow(hwnd);
        }
        else
        {
            // A plain TestWindow goes ahead with the close, so the window no longer exists.
            EXPECT_FALSE(IsWindow(hwnd));
        }
    }
}
