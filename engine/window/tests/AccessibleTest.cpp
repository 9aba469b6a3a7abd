// The accessible object of a skinned window, read back through oleacc as a screen reader reads
// it: children, roles, names, states, values, locations, hit testing and default actions, and
// the WinEvents a SetWinEventHook listener receives.
#include <gtest/gtest.h>

#include <windows.h>

#include <oleacc.h>

#include <string>
#include <vector>

#include "TestWindow.h"
#include "controls/ControlUI.h"
#include "controls/OptionUI.h"
#include "controls/ProgressUI.h"
#include "controls/TabLayoutUI.h"

using namespace Lomar;
using namespace Lomar::test;

namespace {

// On the first page, only the blank label and the plain control lack anything to expose. The
// progress value of 50 in 0..200 reads back as 25%. The second page starts hidden.
const wchar_t kSkin[] =
    L"<Window size=\"300,260\" focusmarkcolor=\"#FFFF8000\" focusmarksize=\"2\">"
    L"<VerticalLayout bkcolor=\"#FF202020\"><TabLayout name=\"tabs\">"
    L"<VerticalLayout name=\"page0\" accessiblename=\"欢迎\">"
    L"<Label name=\"title\" text=\"Hello\" height=\"20\"/>"
    L"<Button name=\"go\" accessiblename=\"安装\" tooltip=\"starts\" height=\"30\" default=\"true\"/>"
    L"<Option name=\"agree\" text=\"Agree\" shortcut=\"a\" height=\"20\" selected=\"true\"/>"
    L"<Option name=\"one\" group=\"g\" text=\"One\" height=\"20\"/>"
    L"<Button name=\"off\" text=\"Off\" enabled=\"false\" height=\"20\"/>"
    L"<Progress name=\"bar\" min=\"0\" max=\"200\" value=\"50\" height=\"10\"/>"
    L"<Label name=\"blank\" height=\"10\"/>"
    L"<Control name=\"spacer\" height=\"10\"/>"
    L"<Button name=\"close\" accessiblename=\"关闭\" cancel=\"true\" height=\"20\"/>"
    L"</VerticalLayout>"
    L"<VerticalLayout name=\"page1\" accessiblename=\"选项\">"
    L"<Button name=\"back\" text=\"Back\" height=\"30\"/>"
    L"<Button name=\"next\" text=\"Next\" height=\"30\" default=\"true\"/>"
    L"</VerticalLayout>"
    L"</TabLayout></VerticalLayout></Window>";

// Keeps COM initialised on the test thread for as long as the fixture lives, so that oleacc calls
// work.
struct ComScope
{
    ComScope() { CoInitialize(nullptr); }
    ~ComScope() { CoUninitialize(); }
};

// Owns the window's client accessible object and releases it at scope end. hr holds the failure
// code for the assertion messages.
struct Accessible
{
    IAccessible* acc = nullptr;
    HRESULT hr;
    explicit Accessible(HWND hwnd)
    {
        hr = AccessibleObjectFromWindow(hwnd, OBJID_CLIENT, __uuidof(IAccessible), reinterpret_cast<void**>(&acc));
    }
    ~Accessible()
    {
        if (acc) acc->Release();
    }
};

// A VT_I4 child id, as the IAccessible methods take one.
VARIANT child(long id)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = id;
    return v;
}

// Copies the BSTR and frees it, with a null BSTR read as empty.
std::wstring take(BSTR b)
{
    std::wstring s = b ? b : L"";
    SysFreeString(b);
    return s;
}

struct Child
{
    long id;
    long role;
    std::wstring name;
    long state;
    std::wstring value;
};

// The children as AccessibleChildren lists them, each read through the parent's methods.
std::vector<Child> read_children(IAccessible* acc)
{
    std::vector<Child> out;
    long count = 0;
    // A failed count or zero children gives an empty list without calling AccessibleChildren.
    if (FAILED(acc->get_accChildCount(&count)) || count <= 0) return out;
    std::vector<VARIANT> kids(static_cast<size_t>(count));
    long got = 0;
    if (FAILED(AccessibleChildren(acc, 0, count, kids.data(), &got))) return out;
    for (long i = 0; i < got; ++i)
    {
        VARIANT& k = kids[static_cast<size_t>(i)];
        // Children returned as objects rather than ids are released and skipped, so only simple
        // elements are compared.
        if (k.vt != VT_I4)
        {
            VariantClear(&k);
            continue;
        }
        Child c{k.lVal, 0, L"", 0, L""};
        VARIANT role, state;
        BSTR name = nullptr, value = nullptr;
        // Role and state are taken only on S_OK. Otherwise they stay 0, which the expected rows
        // then show.
        if (acc->get_accRole(k, &role) == S_OK) c.role = role.lVal;
        if (acc->get_accState(k, &state) == S_OK) c.state = state.lVal;
        acc->get_accName(k, &name);
        c.name = take(name);
        acc->get_accValue(k, &value);
        c.value = take(value);
        out.push_back(c);
    }
    return out;
}

// Answers -1 when no child has that name, which the callers assert against.
long id_of(const std::vector<Child>& kids, const std::wstring& name)
{
    for (const Child& c : kids)
        if (c.name == name) return c.id;
    return -1;
}

class AccessibleWindowTest : public ::testing::Test
{
protected:
    // The pump lets the window finish showing and give the default button its focus before any
    // test reads the tree.
    void SetUp() override
    {
        hwnd = w.open(300, 260);
        pump(200);
    }
    void TearDown() override
    {
        if (IsWindow(hwnd)) DestroyWindow(hwnd);
    }
    CControlUI* find(const wchar_t* name) { return w.manager().find_control_by_name(name); }
    // Posts a full press and release through the queue. The release sets the previous-state and
    // transition bits in lParam, as a real key-up does, and the pump lets both be handled.
    void key(WPARAM vk)
    {
        PostMessageW(hwnd, WM_KEYDOWN, vk, 1);
        PostMessageW(hwnd, WM_KEYUP, vk, 0xC0000001);
        pump(60);
    }

    ComScope com;
    TestWindow w{kSkin};
    HWND hwnd = nullptr;
};

} // namespace

TEST_F(AccessibleWindowTest, ChildrenHaveRolesNamesStatesAndValues)
{
    Accessible a(hwnd);
    ASSERT_NE(a.acc, nullptr) << std::hex << a.hr;
    const std::vector<Child> kids = read_children(a.acc);
    // Of the ten controls on the first page, the blank label and the plain control are left out,
    // leaving the page itself and seven controls.
    const long F = STATE_SYSTEM_FOCUSABLE;
    // The hidden page, the label without text and the plain control are not there.
    const Child expected[] = {
        {1, ROLE_SYSTEM_PROPERTYPAGE, L"欢迎", 0, L""},
        {2, ROLE_SYSTEM_STATICTEXT, L"Hello", 0, L""},
        // The default button takes the focus when its page is first shown, as in a dialog.
        {3, ROLE_SYSTEM_PUSHBUTTON, L"安装", F | STATE_SYSTEM_DEFAULT | STATE_SYSTEM_FOCUSED, L""},
        {4, ROLE_SYSTEM_CHECKBUTTON, L"Agree", F | STATE_SYSTEM_CHECKED, L""},
        {5, ROLE_SYSTEM_RADIOBUTTON, L"One", F, L""},
        {6, ROLE_SYSTEM_PUSHBUTTON, L"Off", STATE_SYSTEM_UNAVAILABLE, L""},
        {7, ROLE_SYSTEM_PROGRESSBAR, L"", 0, L"25%"},
        {8, ROLE_SYSTEM_PUSHBUTTON, L"关闭", F, L""},
    };
    // The sizes must match before the loop, which reads kids[i] against expected[i].
    ASSERT_EQ(kids.size(), sizeof expected / sizeof expected[0]);
    for (size_t i = 0; i < kids.size(); ++i)
    {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(kids[i].id, expected[i].id);
        EXPECT_EQ(kids[i].role, expected[i].role);
        EXPECT_EQ(kids[i].name, expected[i].name);
        EXPECT_EQ(kids[i].state, expected[i].state);
        EXPECT_EQ(kids[i].value, expected[i].value);
    }

    VARIANT self = child(CHILDID_SELF), role;
    ASSERT_EQ(a.acc->get_accRole(self, &role), S_OK);
    EXPECT_EQ(role.lVal, ROLE_SYSTEM_CLIENT);
    BSTR name = nullptr;
    a.acc->get_accName(self, &name);
    // The client object itself takes the window title as its name.
    EXPECT_EQ(take(name), L"vx test window");   // the window's title
    BSTR action = nullptr, description = nullptr;
    EXPECT_EQ(a.acc->get_accDefaultAction(child(3), &action), S_OK);
    EXPECT_EQ(take(action), L"按下");
    a.acc->get_accDescription(child(3), &description);
    EXPECT_EQ(take(description), L"starts");
    BSTR keys = nullptr;
    a.acc->get_accKeyboardShortcut(child(4), &keys);
    EXPECT_EQ(take(keys), L"Alt+A");
    VARIANT none;
    // Id 9 is one past the last child, so it is rejected as an argument.
    EXPECT_EQ(a.acc->get_accRole(child(9), &none), E_INVALIDARG);

    // Navigation among the children, from the window and from a child.
    struct Nav
    {
        long start;
        long direction;
        // Moving past either end answers S_FALSE, as for next from 8 and previous from 1.
        long id;   // 0: none
    } navs[] = {{CHILDID_SELF, NAVDIR_FIRSTCHILD, 1}, {CHILDID_SELF, NAVDIR_LASTCHILD, 8},
                {3, NAVDIR_NEXT, 4},                  {3, NAVDIR_PREVIOUS, 2},
                {8, NAVDIR_NEXT, 0},                  {1, NAVDIR_PREVIOUS, 0}};
    for (const Nav& n : navs)
    {
        VARIANT end;
        const HRESULT hr = a.acc->accNavigate(n.direction, child(n.start), &end);
        if (n.id == 0)
            EXPECT_EQ(hr, S_FALSE) << n.start << " " << n.direction;
        else
            EXPECT_TRUE(hr == S_OK && end.vt == VT_I4 && end.lVal == n.id) << n.start << " " << n.direction;
    }

    // A hidden window shows nothing.
    ShowWindow(hwnd, SW_HIDE);
    VARIANT state;
    a.acc->get_accState(child(3), &state);
    // Both the child and the client itself report invisible once the window is hidden.
    EXPECT_TRUE(state.lVal & STATE_SYSTEM_INVISIBLE);
    a.acc->get_accState(self, &state);
    EXPECT_TRUE(state.lVal & STATE_SYSTEM_INVISIBLE);
}

TEST_F(AccessibleWindowTest, LocationsAreOnTheScreenAndHitTestingFindsTheControl)
{
    Accessible a(hwnd);
    ASSERT_NE(a.acc, nullptr) << std::hex << a.hr;
    const std::vector<Child> kids = read_children(a.acc);
    const long go = id_of(kids, L"安装");
    ASSERT_GT(go, 0);
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    // Positions are in client coordinates, so the expected screen location is the client origin
    // plus the control's rect.
    const CUIRect& r = find(L"go")->get_pos();
    long x = 0, y = 0, cx = 0, cy = 0;
    ASSERT_EQ(a.acc->accLocation(&x, &y, &cx, &cy, child(go)), S_OK);
    EXPECT_EQ(x, origin.x + r.left);
    EXPECT_EQ(y, origin.y + r.top);
    EXPECT_EQ(cx, r.width());
    EXPECT_EQ(cy, r.height());

    struct Row
    {
        POINT client;   // where in the window
        long id;        // what accHitTest answers; -1: nothing (outside)
    } rows[] = {
        {{r.left + 2, r.top + 2}, go},
        {{(r.left + r.right) / 2, r.bottom - 1}, go},
        {{10, find(L"spacer")->get_pos().top + 2}, 1},   // the page behind a plain control
        {{-5, 5}, -1},
    };
    for (const Row& row : rows)
    {
        POINT p = row.client;
        ClientToScreen(hwnd, &p);
        VARIANT hit;
        // The variant is read according to its type, VT_EMPTY outside the window and VT_I4 for a
        // child.
        a.acc->accHitTest(p.x, p.y, &hit);
        if (row.id < 0)
            EXPECT_EQ(hit.vt, VT_EMPTY) << row.client.x << "," << row.client.y;
        else
        {
            EXPECT_EQ(hit.vt, VT_I4);
            EXPECT_EQ(hit.lVal, row.id) << row.client.x << "," << row.client.y;
        }
    }
}

TEST_F(AccessibleWindowTest, FocusDefaultActionAndPageChangesShowInTheTree)
{
    // The window must be the foreground and focus window for get_accFocus to report a child.
    SetForegroundWindow(hwnd);
    SetFocus(hwnd);
    Accessible a(hwnd);
    ASSERT_NE(a.acc, nullptr) << std::hex << a.hr;
    find(L"agree")->set_focus();
    VARIANT focus;
    ASSERT_EQ(a.acc->get_accFocus(&focus), S_OK);
    EXPECT_EQ(focus.lVal, 4);
    VARIANT state;
    a.acc->get_accState(child(4), &state);
    EXPECT_TRUE(state.lVal & STATE_SYSTEM_FOCUSED);

    EXPECT_EQ(a.acc->accDoDefaultAction(child(4)), S_OK);   // unticks
    a.acc->get_accState(child(4), &state);
    EXPECT_FALSE(state.lVal & STATE_SYSTEM_CHECKED);
    EXPECT_FALSE(static_cast<COptionUI*>(find(L"agree"))->is_selected());
    // Besides failing, the call on the disabled button must not reach the window as a click.
    EXPECT_NE(a.acc->accDoDefaultAction(child(6)), S_OK);   // a disabled button does nothing
    EXPECT_EQ(w.count(L"click:off"), 0);

    static_cast<CTabLayoutUI*>(find(L"tabs"))->select_item(1);
    pump(100);
    const std::vector<Child> kids = read_children(a.acc);
    // After the switch, the children are the second page and its two buttons.
    ASSERT_EQ(kids.size(), 3u);
    EXPECT_EQ(kids[0].name, L"选项");
    EXPECT_EQ(kids[1].name, L"Back");
    // The shown page's default button has the focus.
    const long focused_default = STATE_SYSTEM_FOCUSED | STATE_SYSTEM_DEFAULT;
    EXPECT_EQ(kids[2].state & focused_default, focused_default);

    DestroyWindow(hwnd);
    BSTR name = nullptr;
    // Once the window is destroyed, calls on the object still held fail as disconnected instead of
    // reaching freed controls.
    EXPECT_EQ(a.acc->get_accName(child(CHILDID_SELF), &name), RPC_E_DISCONNECTED);
}

// The listener gets the events of the window's own thread out of context, through its queue.
namespace {
struct WinEventRecord
{
    DWORD event;
    LONG object;
    LONG child;
};
std::vector<WinEventRecord> g_events;
HWND g_listened = nullptr;

// Only events for the test window are kept, since the hook covers every window in the process.
void CALLBACK on_win_event(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG object, LONG child, DWORD, DWORD)
{
    if (hwnd == g_listened) g_events.push_back({event, object, child});
}

// Looks for an event on the client object with the given child id, in any order.
bool received(DWORD event, LONG child)
{
    for (const WinEventRecord& e : g_events)
        if (e.event == event && e.object == OBJID_CLIENT && e.child == child) return true;
    return false;
}
} // namespace

TEST_F(AccessibleWindowTest, ListenerHearsFocusStateNameValueAndPageChanges)
{
    g_events.clear();
    g_listened = hwnd;
    // The hook is out of context and limited to this process. Events raised on this thread arrive
    // through its queue, so the pump below must run before unhooking.
    HWINEVENTHOOK hook = SetWinEventHook(EVENT_MIN, EVENT_MAX, nullptr, on_win_event, GetCurrentProcessId(), 0,
                                         WINEVENT_OUTOFCONTEXT);
    ASSERT_NE(hook, nullptr);
    find(L"one")->set_focus();
    static_cast<COptionUI*>(find(L"agree"))->set_selected(false);
    find(L"title")->set_text(L"Bye");
    static_cast<CProgressUI*>(find(L"bar"))->set_value(150);
    find(L"close")->set_enabled(false);
    static_cast<CTabLayoutUI*>(find(L"tabs"))->select_item(1);
    // Every change above is made before the pump, which then delivers all their events at once.
    pump(200);
    UnhookWinEvent(hook);
    g_listened = nullptr;

    struct Row
    {
        DWORD event;
        LONG child;
        const char* what;
    } rows[] = {
        {EVENT_OBJECT_FOCUS, 5, "focus on the radio button"},
        {EVENT_OBJECT_STATECHANGE, 4, "the tick went"},
        {EVENT_OBJECT_NAMECHANGE, 2, "the label's text"},
        {EVENT_OBJECT_VALUECHANGE, 7, "the progress"},
        {EVENT_OBJECT_STATECHANGE, 8, "the close button disabled"},
        {EVENT_OBJECT_HIDE, 1, "the first page went"},
        {EVENT_OBJECT_SHOW, 1, "the second page came"},
        {EVENT_OBJECT_FOCUS, 3, "the second page's default button"},
    };
    for (const Row& r : rows) EXPECT_TRUE(received(r.event, r.child)) << r.what;
}

TEST_F(AccessibleWindowTest, KeysWalkPressAndCancelWithAVisibleMark)
{
    SetForegroundWindow(hwnd);
    SetFocus(hwnd);
    // Enter with no focused control presses the default button, and Escape presses the cancel
    // button.
    key(VK_RETURN);   // no focus yet: the default button
    EXPECT_EQ(w.count(L"click:go"), 1);
    key(VK_ESCAPE);
    EXPECT_EQ(w.count(L"click:close"), 1);

    // Tab walks the tab stops in skin order, past the disabled button, and wraps.
    const wchar_t* walk[] = {L"go", L"agree", L"one", L"close", L"go"};
    find(L"close")->set_focus();
    for (const wchar_t* name : walk)
    {
        key(VK_TAB);
        EXPECT_EQ(w.manager().get_focus(), find(name)) << name;
    }
    EXPECT_TRUE(w.manager().is_focus_mark_shown());

    key(VK_TAB);   // the tick
    key(VK_SPACE);
    EXPECT_FALSE(static_cast<COptionUI*>(find(L"agree"))->is_selected());
    // A focused tick does not take Enter, so Enter still reaches the default button without
    // changing the tick.
    key(VK_RETURN);   // on a tick Enter still presses the default button
    EXPECT_EQ(w.count(L"click:go"), 2);

    // A disabled default still takes Enter and does nothing, so the count stays 2 and the focused
    // tick is not toggled either.
    find(L"go")->set_enabled(false);   // a disabled default takes Enter and does nothing
    key(VK_RETURN);
    EXPECT_EQ(w.count(L"click:go"), 2);
    EXPECT_FALSE(static_cast<COptionUI*>(find(L"agree"))->is_selected());
    find(L"go")->set_enabled(true);

    key(VK_TAB);
    // Two Tabs from the tick go through one to close.
    key(VK_TAB);   // the close button
    key(VK_RETURN);   // the focused push button, marked, is what Enter presses
    EXPECT_EQ(w.count(L"click:close"), 2);
    EXPECT_EQ(w.count(L"click:go"), 2);

    // The mark, in the skin's colour and width, shows round the focused control; a click hides it.
    const CUIRect r = find(L"close")->get_pos();
    const CUISize size = w.manager().get_frame_size();
    const uint32_t* bits = w.manager().get_frame_bits();
    ASSERT_NE(bits, nullptr);
    // Rows of the frame are stored bottom-up. With a 260-pixel frame, y=0 reads row 259. The mask
    // keeps RGB and drops alpha.
    auto pixel = [&](int x, int y) { return bits[static_cast<size_t>(size.cy - 1 - y) * size.cx + x] & 0xFFFFFF; };
    const int mx = (r.left + r.right) / 2, my = r.top - 3;   // in the mark's top edge, 2 px wide, 2 px above
    // The skin's focus mark colour, with its alpha dropped.
    EXPECT_EQ(pixel(mx, my), 0xFF8000u);
    EXPECT_EQ(pixel(mx, r.top - 1), 0x202020u);   // the gap between mark and button
    const POINT away{5, 5};
    // The click lands at 5,5, outside the close button.
    SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(away.x, away.y));
    SendMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(away.x, away.y));
    pump(100);
    EXPECT_FALSE(w.manager().is_focus_mark_shown());
    EXPECT_EQ(pixel(mx, my), 0x202020u);   // the background again
}

// Without a default button, Enter is the focused control's, as it always was.
TEST(AccessibleKeys, WithoutADefaultButtonEnterGoesToTheFocusedControl)
{
    TestWindow w(L"<Window size=\"200,100\"><VerticalLayout>"
                 L"<Button name=\"only\" text=\"Only\" height=\"30\"/>"
                 L"<Button name=\"quit\" text=\"Quit\" height=\"30\"/>"
                 L"</VerticalLayout></Window>");
    HWND hwnd = w.open(200, 100);
    pump(200);
    w.manager().find_control_by_name(L"only")->set_focus();
    // Only key-downs are posted. With no default button Enter goes to the focused button, and with
    // no cancel button Escape changes nothing.
    for (WPARAM vk : {WPARAM(VK_RETURN), WPARAM(VK_ESCAPE)})
    {
        PostMessageW(hwnd, WM_KEYDOWN, vk, 1);
        pump(60);
    }
    EXPECT_EQ(w.count(L"click:only"), 1);   // Enter; Esc finds no cancel button and does nothing
    EXPECT_EQ(w.count(L"click:quit"), 0);
    DestroyWindow(hwnd);
}
