// CPaintManagerUI: keyboard focus, Tab order and the deferred focus move.
#include "controls/ControlUI.h"
#include "window/PaintManagerUI.h"

namespace Lomar {

namespace {

// State carried through one find_control walk by next_tab_stop; the caller reads last after a walk
// that found nothing.
struct TabSearch
{
    CControlUI* start;     // the focused control, may be null
    bool forward;
    CControlUI* last;      // last tab stop seen
    bool passed;           // the start has been seen
};

// Returning non-null stops the walk. Forward: reaching start sets passed, and the next tab stop is
// returned. Backward: reaching start returns the last tab stop seen before it, or null when there
// is none. With no start, the first tab stop is returned.
CControlUI* next_tab_stop(CControlUI* control, void* data)
{
    auto* s = static_cast<TabSearch*>(data);
    if (control == s->start)
    {
        if (s->forward)
            s->passed = true;
        else if (s->last)
            return s->last;
        return nullptr;
    }
    if (!(control->get_control_flags() & UIFLAG_TABSTOP)) return nullptr;
    s->last = control;
    if (s->passed || !s->start) return control;
    return nullptr;
}

// Every tab walk uses the same flags, so forward and backward moves see the same sequence of
// controls.
const uint32_t kTabFlags = UIFIND_ME_FIRST | UIFIND_VISIBLE | UIFIND_ENABLED;

} // namespace

// A null control is ignored; sender defaults to the receiving control, and each event is stamped
// with GetTickCount.
void CPaintManagerUI::deliver(CControlUI* control, int type, WPARAM wparam, LPARAM lparam, CUIPoint mouse,
                              uint16_t key_state, CControlUI* sender, wchar_t key)
{
    if (!control) return;
    UIEvent event;
    event.type = type;
    event.sender = sender ? sender : control;
    event.timestamp = GetTickCount();
    event.mouse = mouse;
    event.key = key;
    event.key_state = key_state;
    event.wparam = wparam;
    event.lparam = lparam;
    control->dispatch_event(event);
}

void CPaintManagerUI::drop_focus(CControlUI* next)
{
    if (!m_focus) return;
    CControlUI* old = m_focus;
    UIEvent event;
    event.type = UIEVENT_KILLFOCUS;
    // The kill-focus event names the control about to take the focus as its sender; it may be
    // null.
    event.sender = next;
    event.timestamp = GetTickCount();
    old->dispatch_event(event);
    send_notify(old, L"killfocus");
    // Cleared only after the old control's handlers and the killfocus notification have run.
    m_focus = nullptr;
}

void CPaintManagerUI::set_focus(CControlUI* control)
{
    // The window takes the system focus even when the control is already focused, so keystrokes
    // reach this window.
    if (m_window && GetFocus() != m_window && control != m_focus) SetFocus(m_window);
    if (control == m_focus) return;
    // The old mark is invalidated before the focus changes, because invalidate_focus_mark reads
    // the position of m_focus.
    invalidate_focus_mark();
    drop_focus(control);
    if (!control) return;
    // Controls of another manager, hidden ones and disabled ones are refused, leaving no control
    // focused.
    if (control->get_manager() != this || !control->is_visible() || !control->is_enabled()) return;
    m_focus = control;
    invalidate_focus_mark();
    deliver(control, UIEVENT_SETFOCUS, 0, 0, m_last_mouse, 0);
    notify_accessible(control, EVENT_OBJECT_FOCUS);
    send_notify(control, L"setfocus");
}

bool CPaintManagerUI::set_next_tab_control(bool forward)
{
    // While a layout is pending, positions are stale: the forward move waits for handle_paint,
    // which calls this again when m_focus_needed is set.
    if (m_update_needed && forward)
    {
        m_focus_needed = true;
        if (m_window) InvalidateRect(m_window, nullptr, FALSE);
        return true;
    }
    if (m_default_focus_needed)
    {
        // A page was shown: its default button takes the focus, as a dialog's does.
        m_default_focus_needed = false;
        m_focus_needed = false;
        if (focus_default_button()) return true;
    }
    CControlUI* found = nullptr;
    if (m_root)
    {
        TabSearch s{m_focus, forward, nullptr, false};
        found = m_root->find_control(next_tab_stop, &s, kTabFlags);
        // Nothing after the start wraps around. Forward walks again from no start and takes the
        // first tab stop; backward takes the last tab stop of the whole walk.
        if (!found)
        {
            if (forward)
            {
                TabSearch again{nullptr, true, nullptr, false};
                found = m_root->find_control(next_tab_stop, &again, kTabFlags);
            }
            else
                found = s.last;
        }
    }
    if (found) set_focus(found);
    m_focus_needed = false;
    return true;
}

void CPaintManagerUI::set_focus_needed(CControlUI* control)
{
    if (m_window) SetFocus(m_window);
    if (!control) return;
    drop_focus(control);
    // Start the forward move after the layout just before the control.
    CControlUI* before = nullptr;
    if (m_root)
    {
        // Backward search for the tab stop just before control. Example: stops A, B, C with
        // control C give B, and the deferred forward move lands on C. For A nothing comes before,
        // so m_focus is null and the forward move takes the first stop, A.
        TabSearch s{control, false, nullptr, false};
        before = m_root->find_control(next_tab_stop, &s, kTabFlags);
    }
    m_focus = before;
    m_focus_needed = true;
    if (m_root) m_root->request_layout();
}

// GetKeyState is negative while a key is down; left and right buttons, Shift, Ctrl and Alt set
// 0x01, 0x02, 0x04, 0x08 and 0x20.
uint16_t CPaintManagerUI::get_key_state()
{
    uint16_t state = 0;
    if (GetKeyState(VK_LBUTTON) < 0) state |= 0x01;
    if (GetKeyState(VK_RBUTTON) < 0) state |= 0x02;
    if (GetKeyState(VK_SHIFT) < 0) state |= 0x04;
    if (GetKeyState(VK_CONTROL) < 0) state |= 0x08;
    if (GetKeyState(VK_MENU) < 0) state |= 0x20;
    return state;
}

} // namespace Lomar
