// CPaintManagerUI: control timers on top of Win32 timers, with reusable records.
#include "controls/ControlUI.h"
#include "window/PaintManagerUI.h"

namespace Lomar {

// Maps each (control, id) pair to a Win32 timer on the manager's window, keeping one TimerRecord
// per pair in m_timers. set_timer either revives a killed record or picks a fresh Win32 id from a
// wrapping counter. kill_timer stops the Win32 timer but keeps the record, so the same id can be
// restarted later. kill_timers_of and remove_all_timers stop timers and delete their records.
// handle_timer matches the Win32 id in wparam to a live record and dispatches UIEVENT_TIMER to its
// control, with the control's own id in the event's wparam.
bool CPaintManagerUI::set_timer(CControlUI* control, UINT_PTR id, UINT elapse_ms)
{
    for (int i = 0; i < m_timers.size(); ++i)
    {
        auto* t = static_cast<TimerRecord*>(m_timers[i]);
        if (t->control != control || t->id != id || t->window != m_window) continue;
        // A running timer is neither restarted nor re-timed; the call returns false.
        if (!t->killed) return false;
        if (!SetTimer(m_window, t->win32_id, elapse_ms, nullptr)) return false;
        t->killed = false;
        return true;
    }
    if (!m_window) return false;
    // Ids run from 0 to 239 and wrap; an id that a record of this window holds (running, or
    // killed and kept for a restart) is passed over, since SetTimer would silently replace it.
    UINT_PTR win32_id = 0;
    bool found = false;
    for (int tries = 0; tries < kTimerIds && !found; ++tries)
    {
        // The counter is advanced before use, so with the counter at 239 the next candidate is 0.
        m_timer_counter = (m_timer_counter + 1) % kTimerIds;
        found = true;
        for (int i = 0; i < m_timers.size() && found; ++i)
        {
            auto* t = static_cast<TimerRecord*>(m_timers[i]);
            found = t->window != m_window || t->win32_id != m_timer_counter;
        }
        win32_id = m_timer_counter;
    }
    if (!found || !SetTimer(m_window, win32_id, elapse_ms, nullptr)) return false;
    auto* t = new TimerRecord;
    t->control = control;
    t->id = id;
    t->window = m_window;
    t->win32_id = win32_id;
    t->killed = false;
    m_timers.add(t);
    return true;
}

bool CPaintManagerUI::kill_timer(CControlUI* control, UINT_PTR id)
{
    for (int i = 0; i < m_timers.size(); ++i)
    {
        auto* t = static_cast<TimerRecord*>(m_timers[i]);
        if (t->control != control || t->id != id || t->window != m_window || t->killed) continue;
        if (IsWindow(m_window)) KillTimer(t->window, t->win32_id);
        t->killed = true;
        return true;
    }
    return false;
}

void CPaintManagerUI::kill_timers_of(CControlUI* control)
{
    // Walks backwards so removing index i never skips the record that moves into its place.
    for (int i = m_timers.size() - 1; i >= 0; --i)
    {
        auto* t = static_cast<TimerRecord*>(m_timers[i]);
        if (t->control != control || t->window != m_window) continue;
        if (!t->killed && IsWindow(m_window)) KillTimer(t->window, t->win32_id);
        delete t;
        m_timers.remove(i);
    }
}

void CPaintManagerUI::remove_all_timers()
{
    for (int i = 0; i < m_timers.size(); ++i)
    {
        auto* t = static_cast<TimerRecord*>(m_timers[i]);
        if (t->window == m_window && !t->killed && IsWindow(m_window)) KillTimer(t->window, t->win32_id);
        delete t;
    }
    m_timers.empty();
}

void CPaintManagerUI::handle_timer(WPARAM wparam, LPARAM lparam)
{
    for (int i = 0; i < m_timers.size(); ++i)
    {
        auto* t = static_cast<TimerRecord*>(m_timers[i]);
        // Only the low word of wparam is compared; Win32 ids from set_timer stay below 240, so
        // they fit in it.
        if (t->window != m_window || t->win32_id != LOWORD(wparam) || t->killed) continue;
        UIEvent event;
        event.type = UIEVENT_TIMER;
        event.sender = t->control;
        event.timestamp = GetTickCount();
        event.mouse = m_last_mouse;
        event.key_state = get_key_state();
        event.wparam = t->id;
        event.lparam = lparam;
        t->control->dispatch_event(event);
        return;
    }
}

} // namespace Lomar
