// What handlers may do to what is running: a click handler that removes its own button and
// then runs a modal box, a window destroyed inside its own notification, a second root, and
// control timers that must not take the id of a running one. The engine cannot build natively,
// so a canary in the button shows whether it was alive when the engine came back to it.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "TestWindow.h"
#include "builder/SkinBuilder.h"
#include "controls/ButtonUI.h"
#include "controls/ContainerUI.h"

using namespace Lomar;
using namespace Lomar::test;

namespace {

std::vector<std::wstring> g_events;   // what happened, in order

// A button (skin element "Canary") that notes its death and whether it was still alive when
// its click returned to it.
class CanaryButton : public CButtonUI
{
public:
    enum : uint32_t { kAlive = 0xC0FFEE11u, kDead = 0xDEADDEADu };
    ~CanaryButton() override
    {
        m_canary = kDead;
        g_events.push_back(L"destroyed");
    }
    bool activate() override
    {
        const bool r = CButtonUI::activate();   // sends "click" and runs the tab binding
        g_events.push_back(m_canary == kAlive ? L"click returned to a live button" : L"click returned to a dead one");
        return r;
    }

private:
    volatile uint32_t m_canary = kAlive;
};

// A window whose click handler runs a given action; it makes Canary buttons for its skin.
class HandlerWindow : public TestWindow
{
public:
    using TestWindow::TestWindow;
    CControlUI* create_control(const wchar_t* element) override
    {
        return std::wstring(element) == L"Canary" ? new CanaryButton : nullptr;
    }
    void notify(UINotify& msg) override
    {
        TestWindow::notify(msg);
        if (msg.type == L"click" && on_click_action) on_click_action(msg);
    }
    LRESULT handle_message(UINT message, WPARAM wparam, LPARAM lparam) override
    {
        if (message == WM_UI_ASYNC && in_box) g_events.push_back(L"async message inside the box");
        return TestWindow::handle_message(message, wparam, lparam);
    }
    std::function<void(UINotify&)> on_click_action;
    bool in_box = false;
};

// The modal box: it closes itself as soon as its loop runs.
class SelfClosingBox : public TestWindow
{
public:
    SelfClosingBox() : TestWindow(L"<Window size=\"120,60\"><VerticalLayout bkcolor=\"#FF808080\"/></Window>") {}
    const wchar_t* get_window_class_name() const override { return L"VxTestSelfClosingBox"; }
    void init_window() override { PostMessageW(get_hwnd(), WM_CLOSE, 7, 0); }
};

// A listener registered after the window: it sees what later listeners see.
struct LaterListener : INotifyUI
{
    std::vector<CControlUI*> click_senders;
    std::vector<bool> sender_alive;
    void notify(UINotify& msg) override
    {
        if (msg.type != L"click") return;
        click_senders.push_back(msg.sender);
        g_events.push_back(msg.sender ? L"later listener got the sender" : L"later listener got no sender");
    }
};

const wchar_t kPage[] =
    L"<Window size=\"300,200\"><VerticalLayout>"
    L"<TabLayout name=\"tabs\" height=\"40\"><Control/><Control/></TabLayout>"
    L"<Canary name=\"doomed\" height=\"40\" bindtablayoutname=\"tabs\" bindtabindex=\"1\"/>"
    L"<Button name=\"other\" height=\"40\"/>"
    L"</VerticalLayout></Window>";

void click_control(HWND hwnd, CControlUI* c)
{
    const CUIRect& r = c->get_pos();
    const LPARAM p = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    PostMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, p);
    PostMessageW(hwnd, WM_LBUTTONUP, 0, p);
}

size_t index_of(const std::wstring& event)
{
    for (size_t i = 0; i < g_events.size(); ++i)
        if (g_events[i] == event) return i;
    return g_events.size();
}

} // namespace

TEST(Lifetime, AButtonThatRemovesItselfAndRunsABoxIsDeletedOnlyAfterItsClickReturns)
{
    g_events.clear();
    HandlerWindow w(kPage);
    HWND hwnd = w.open();
    pump(200);
    LaterListener later;
    w.manager().add_notifier(&later);
    CControlUI* doomed = w.manager().find_control_by_name(L"doomed");
    ASSERT_NE(doomed, nullptr);
    w.on_click_action = [&](UINotify& msg) {
        if (msg.sender != doomed) return;
        auto* list = static_cast<IContainerUI*>(doomed->get_parent()->query_interface(L"IContainer"));
        list->remove(doomed);
        SelfClosingBox box;
        box.create(hwnd, L"box", WS_POPUP | WS_VISIBLE, 0, 60, 60, 120, 60);
        w.in_box = true;
        const UINT result = box.show_modal();
        w.in_box = false;
        g_events.push_back(result == 7 ? L"box closed" : L"box failed");
    };
    click_control(hwnd, doomed);
    pump(300);

    // The queued cleanup came while the box ran, the handler went on and returned to a live
    // button, and only then was the button deleted.
    const size_t in_box = index_of(L"async message inside the box"), closed = index_of(L"box closed"),
                 returned = index_of(L"click returned to a live button"), destroyed = index_of(L"destroyed");
    ASSERT_LT(in_box, g_events.size());
    ASSERT_LT(returned, g_events.size());
    ASSERT_LT(destroyed, g_events.size());
    EXPECT_LT(in_box, closed);
    EXPECT_LT(closed, returned);
    EXPECT_LT(returned, destroyed);
    EXPECT_EQ(index_of(L"click returned to a dead one"), g_events.size());
    // The later listener saw the live button; the tab binding ran on it.
    ASSERT_EQ(later.click_senders.size(), 1u);
    EXPECT_EQ(later.click_senders[0], doomed);
    EXPECT_LT(index_of(L"later listener got the sender"), destroyed);
    EXPECT_EQ(w.manager().find_control_by_name(L"doomed"), nullptr);
    w.manager().remove_notifier(&later);
    DestroyWindow(hwnd);
}

// A button deleted at once (its list deletes at once) in the middle of the listeners: the
// listeners after that see no sender rather than a freed one.
TEST(Lifetime, ListenersAfterTheSenderDiesSeeNoSender)
{
    g_events.clear();
    HandlerWindow w(kPage);
    HWND hwnd = w.open();
    pump(200);
    LaterListener later;
    w.manager().add_notifier(&later);
    CControlUI* doomed = w.manager().find_control_by_name(L"doomed");
    auto* list = static_cast<CContainerUI*>(doomed->get_parent()->query_interface(L"Container"));
    list->set_delayed_destroy(false);
    w.on_click_action = [&](UINotify& msg) {
        if (msg.sender == doomed) list->remove(doomed);
    };
    w.manager().send_notify(doomed, L"click");
    ASSERT_EQ(later.click_senders.size(), 1u);
    EXPECT_EQ(later.click_senders[0], nullptr);
    EXPECT_LT(index_of(L"destroyed"), index_of(L"later listener got no sender"));
    w.manager().remove_notifier(&later);
    DestroyWindow(hwnd);
}

namespace {

// A window that lives on the heap and deletes itself with its final message, as the
// installer's windows do.
class SelfDeletingWindow : public HandlerWindow
{
public:
    using HandlerWindow::HandlerWindow;
    void on_final_message(HWND window) override
    {
        HandlerWindow::on_final_message(window);
        g_events.push_back(L"final message");
        delete this;
    }
};

} // namespace

TEST(Lifetime, AWindowDestroyedInsideItsOwnNotificationGoesOnceTheHandlerReturns)
{
    g_events.clear();
    auto* w = new SelfDeletingWindow(kPage);
    HWND hwnd = w->open();
    pump(200);
    LaterListener later;
    w->manager().add_notifier(&later);
    CControlUI* doomed = w->manager().find_control_by_name(L"doomed");
    w->on_click_action = [hwnd](UINotify&) {
        DestroyWindow(hwnd);
        g_events.push_back(IsWindow(hwnd) ? L"window still there" : L"window gone");
    };
    click_control(hwnd, doomed);
    pump(300);
    const size_t gone = index_of(L"window gone"), returned = index_of(L"click returned to a live button"),
                 final_message = index_of(L"final message"), destroyed = index_of(L"destroyed");
    ASSERT_LT(final_message, g_events.size());
    EXPECT_LT(gone, index_of(L"later listener got the sender"));
    EXPECT_LT(gone, returned);
    EXPECT_LT(returned, final_message);
    EXPECT_LT(final_message, destroyed);   // the window's tree goes with the window object
    EXPECT_FALSE(IsWindow(hwnd));
}

TEST(Lifetime, ASecondRootMakesItsNamesReachable)
{
    TestWindow w(kPage);
    HWND hwnd = w.open();
    pump(200);
    CControlUI* old_other = w.manager().find_control_by_name(L"other");
    ASSERT_NE(old_other, nullptr);
    CSkinBuilder builder;
    CControlUI* root = builder.create(L"<Window><VerticalLayout><Button name=\"other\" height=\"30\"/>"
                                      L"<Button name=\"fresh\" height=\"30\"/></VerticalLayout></Window>",
                                      nullptr, nullptr, &w.manager());
    ASSERT_NE(root, nullptr);
    w.manager().attach_root(root);
    CControlUI* other = w.manager().find_control_by_name(L"other");
    EXPECT_NE(other, nullptr);
    EXPECT_NE(other, old_other);
    EXPECT_EQ(other ? other->get_parent() : nullptr, root);
    EXPECT_NE(w.manager().find_control_by_name(L"fresh"), nullptr);
    EXPECT_EQ(w.manager().find_control_by_name(L"doomed"), nullptr);   // gone with the old tree
    pump(200);   // the old tree is deleted: the new names stay
    EXPECT_EQ(w.manager().find_control_by_name(L"other"), other);
    // The new tree takes input.
    click_control(hwnd, other);
    pump(100);
    EXPECT_EQ(w.count(L"click:other"), 1);
    DestroyWindow(hwnd);
}

TEST(Lifetime, TimerIdsPassOverThoseInUse)
{
    TestWindow w(kPage);
    HWND hwnd = w.open();
    pump(100);
    CPaintManagerUI& m = w.manager();
    CControlUI* ticking = m.find_control_by_name(L"other");
    CControlUI* churn = m.find_control_by_name(L"tabs");
    int ticks = 0;
    ticking->event_hooks.add([&ticks](UIEvent& e) {
        ticks += e.type == UIEVENT_TIMER && e.wparam == 1;
        return true;
    });
    ASSERT_TRUE(m.set_timer(ticking, 1, 30));
    const UINT_PTR running_id = m.timer_at(0)->win32_id;
    // Go once round all the ids with short-lived timers of another control; then a new timer
    // must not take the running one's id (SetTimer would silently restart it with a long delay).
    for (int i = 0; i < CPaintManagerUI::kTimerIds; ++i)
    {
        ASSERT_TRUE(m.set_timer(churn, 5, 60000));
        m.kill_timers_of(churn);
    }
    ASSERT_TRUE(m.set_timer(churn, 5, 60000));
    ASSERT_EQ(m.timer_count(), 2);
    EXPECT_NE(m.timer_at(1)->win32_id, running_id);
    pump(300);
    EXPECT_GE(ticks, 3);
    // With every id held (running or killed and kept), one more timer is refused.
    for (int id = 10; m.timer_count() < CPaintManagerUI::kTimerIds; ++id) ASSERT_TRUE(m.set_timer(churn, id, 60000));
    EXPECT_FALSE(m.set_timer(churn, 999, 60000));
    m.kill_timer(churn, 10);   // a killed timer keeps its id for its restart
    EXPECT_FALSE(m.set_timer(churn, 1000, 60000));
    EXPECT_TRUE(m.set_timer(churn, 10, 60000));
    DestroyWindow(hwnd);
}
