// CPaintManagerUI: window messages turned into control events (mouse, keyboard, tooltips).
#include <windows.h>

#include <cwchar>

#include "controls/ControlUI.h"
#include "window/PaintManagerUI.h"

namespace Lomar {

namespace {

CUIPoint point_of(LPARAM lparam)
{
    // Each 16-bit half is sign-extended, so points left of or above the client area, as arrive
    // under capture, come out negative rather than near 65535.
    return CUIPoint(static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam)));
}

CUIPoint client_point_of_screen(HWND window, LPARAM lparam)
{
    // Used for messages whose lparam carries screen coordinates, such as the context menu and the
    // wheel.
    POINT p{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
    ScreenToClient(window, &p);
    return CUIPoint(p);
}

struct ShortcutSearch
{
    wchar_t ch;
    bool found;
};

// When a visible control's upper-cased shortcut equals ch, found is set and stays set. From then
// on the walk returns the first control whose type name does not contain "LabelUI": the matching
// control itself, or the one after a matching label.
CControlUI* find_shortcut(CControlUI* control, void* data)
{
    auto* s = static_cast<ShortcutSearch*>(data);
    if (!control->is_visible()) return nullptr;
    // CharUpperW given a value with a zero high word converts that single character and returns it
    // in the pointer.
    if (control->get_shortcut() != 0 &&
        reinterpret_cast<UINT_PTR>(CharUpperW(reinterpret_cast<LPWSTR>(static_cast<UINT_PTR>(control->get_shortcut())))) ==
            static_cast<UINT_PTR>(s->ch))
        s->found = true;
    if (s->found && std::wcsstr(control->get_type_name(), L"LabelUI") == nullptr) return control;
    return nullptr;
}

} // namespace

// WM_DPICHANGED, named here for headers that predate per-monitor scaling.
constexpr UINT kWmDpiChanged = 0x02E0;

bool CPaintManagerUI::message_handler(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result)
{
    if (!m_window) return false;

    // Filters run first, in order; the first that reports handled supplies the result and ends
    // processing. The last mouse position is still recorded, so later events carry the right
    // point.
    for (int i = 0; i < m_message_filters.size(); ++i)
    {
        bool handled = false;
        LRESULT r = static_cast<IMessageFilterUI*>(m_message_filters[i])->message_handler(message, wparam, lparam,
                                                                                         handled);
        if (!handled) continue;
        result = r;
        if (message == WM_CONTEXTMENU || message == WM_MOUSEWHEEL)
            m_last_mouse = client_point_of_screen(m_window, lparam);
        else if (message == WM_MOUSEMOVE || message == WM_LBUTTONDOWN || message == WM_LBUTTONUP ||
                 message == WM_LBUTTONDBLCLK)
            m_last_mouse = point_of(lparam);
        return true;
    }

    // A layered window has no non-client area to size or paint.
    if (m_layered)
    {
        if (message == WM_NCCALCSIZE || message == WM_NCPAINT)
        {
            result = 0;
            return true;
        }
        if (message == WM_NCACTIVATE && !IsIconic(m_window))
        {
            // Returning 1 when deactivating (wparam 0) lets deactivation go ahead; the frame
            // itself is not redrawn by the system.
            result = wparam == 0 ? 1 : 0;
            return true;
        }
    }

    switch (message)
    {
    case kWmDpiChanged:
        // The low word of wparam is the new DPI, and lparam points to the system's suggested
        // window rectangle.
        handle_dpi_changed(LOWORD(wparam), reinterpret_cast<const RECT*>(lparam));
        result = 0;
        return true;
    case WM_SIZE:
        // The focused control sees the resize first; the layout itself waits for the next paint.
        if (m_focus) deliver(m_focus, UIEVENT_WINDOWSIZE, wparam, lparam, m_last_mouse, get_key_state());
        if (m_root) m_root->request_layout();
        result = 0;
        return true;
    case WM_SHOWWINDOW:
        if (wparam) m_push_whole = true;   // what a hidden layered window showed before is gone
        return false;
    case WM_SETFOCUS:
        if (m_focus) deliver(m_focus, UIEVENT_SETFOCUS, wparam, lparam, m_last_mouse, get_key_state());
        return false;
    case WM_KILLFOCUS:
        // Losing the focus ends any capture, so a drag does not go on after the window loses the
        // keyboard.
        if (m_mouse_captured)
        {
            ReleaseCapture();
            m_mouse_captured = false;
        }
        return false;
    case WM_PAINT:
        handle_paint();
        result = 0;
        return true;
    case WM_TIMER:
        handle_timer(wparam, lparam);
        return false;
    case WM_UI_ASYNC:
        handle_async();
        return false;
    // Paints the control tree straight into the caller's DC, then has each native child print
    // itself with the DC origin moved to the child's place. SaveDC and RestoreDC undo the origin
    // changes, and returning false lets default processing run too.
    case WM_PRINTCLIENT:
    {
        if (!m_root) return false;
        HDC dc = reinterpret_cast<HDC>(wparam);
        int saved = SaveDC(dc);
        CUIRect client;
        GetClientRect(m_window, client.as_rect());
        m_root->paint(dc, client, nullptr);
        if (lparam & PRF_CHILDREN)
            for (HWND child = GetWindow(m_window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            {
                RECT r;
                GetWindowRect(child, &r);
                MapWindowPoints(nullptr, m_window, reinterpret_cast<POINT*>(&r), 2);
                // A negative origin puts the child's (0,0) at its offset in this client area.
                SetWindowOrgEx(dc, -r.left, -r.top, nullptr);
                SendMessageW(child, WM_PRINT, wparam, lparam | PRF_NONCLIENT);
            }
        RestoreDC(dc, saved);
        return false;
    }
    case WM_CLOSE:
    {
        // Mouse state goes first, sending leave events and a pending button-up, then the focus;
        // after that the system focus passes to the owner if this window was active.
        release_mouse();
        set_focus(nullptr);
        HWND owner = GetWindow(m_window, GW_OWNER);
        if (GetActiveWindow() == m_window && owner) SetFocus(owner);
        m_tooltip.destroy();
        return false;
    }
    case WM_ERASEBKGND:
        // Reports the background as erased without drawing, since WM_PAINT covers every pixel from
        // the off-screen frame.
        result = 1;
        return true;
    case WM_GETOBJECT:
        return handle_get_object(wparam, lparam, result);
    case WM_SETCURSOR:
    {
        // Only the client area is handled; under capture TRUE keeps the current cursor.
        if (!m_root || LOWORD(lparam) != HTCLIENT) return false;
        if (m_mouse_captured)
        {
            result = TRUE;
            return true;
        }
        POINT pt;
        GetCursorPos(&pt);
        ScreenToClient(m_window, &pt);
        CControlUI* c = find_control_at(CUIPoint(pt));
        // Only controls flagged UIFLAG_SETCURSOR choose a cursor; elsewhere the default handling
        // does.
        if (!c || !(c->get_control_flags() & UIFLAG_SETCURSOR)) return false;
        deliver(c, UIEVENT_SETCURSOR, wparam, lparam, CUIPoint(pt), get_key_state());
        result = TRUE;
        return true;
    }
    case WM_GETMINMAXINFO:
    {
        auto* mmi = reinterpret_cast<MINMAXINFO*>(lparam);
        const CUISize mn = get_min_info(), mx = get_max_info();
        // A limit of zero or less leaves the system's value; a maximum sets both the largest drag
        // size and the maximized size.
        if (mn.cx > 0) mmi->ptMinTrackSize.x = mn.cx;
        if (mn.cy > 0) mmi->ptMinTrackSize.y = mn.cy;
        if (mx.cx > 0) mmi->ptMaxTrackSize.x = mmi->ptMaxSize.x = mx.cx;
        if (mx.cy > 0) mmi->ptMaxTrackSize.y = mmi->ptMaxSize.y = mx.cy;
        return false;
    }
    case WM_NOTIFY:
        if (lparam == 0) return false;
        // Forwarded to the sending control under a number offset by 0x2000, and its answer becomes
        // the result.
        result = SendMessageW(reinterpret_cast<NMHDR*>(lparam)->hwndFrom, WM_NOTIFY + 0x2000, wparam, lparam);
        return true;
    case WM_COMMAND:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
        if (lparam == 0) return false;
        result = SendMessageW(reinterpret_cast<HWND>(lparam), message + 0x2000, wparam, lparam);
        // Counted as handled only when the child's answer is nonzero.
        return result != 0;
    case WM_KEYDOWN:
        if (!m_root || !m_focus) return false;
        // Noted before delivery: the handler may move the focus, and the key-up belongs to
        // the control that got the key-down (forget_control clears it if that one dies).
        m_key_pressed = m_focus;
        deliver(m_focus, UIEVENT_KEYDOWN, wparam, lparam, m_last_mouse, get_key_state(), nullptr,
                static_cast<wchar_t>(wparam));
        return false;
    case WM_KEYUP:
        if (!m_root || !m_key_pressed) return false;
        deliver(m_key_pressed, UIEVENT_KEYUP, wparam, lparam, m_last_mouse, get_key_state(), nullptr,
                static_cast<wchar_t>(wparam));
        m_key_pressed = nullptr;
        return false;
    case WM_CHAR:
        if (!m_root || !m_focus) return false;
        deliver(m_focus, UIEVENT_CHAR, wparam, lparam, m_last_mouse, get_key_state(), nullptr,
                static_cast<wchar_t>(wparam));
        return false;
    case WM_MOUSEMOVE:
        handle_mouse_move(wparam, lparam);
        return false;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    {
        // Clicks hide the focus mark; only Tab shows it.
        show_focus_mark(false);
        // A window with m_no_activate keeps the system focus where it is when clicked.
        if (!m_no_activate) SetFocus(m_window);
        if (!m_root) return false;
        const CUIPoint pt = point_of(lparam);
        m_last_mouse = pt;
        CControlUI* c = find_control_at(pt);
        if (!c || c->get_manager() != this) return false;
        // Capture keeps moves and the button-up coming to this window when the pointer leaves it.
        // For a press the capture target is set before delivery, for a double-click after.
        SetCapture(m_window);
        m_mouse_captured = true;
        if (message == WM_LBUTTONDOWN)
        {
            m_capture = c;
            c->set_focus();
            deliver(c, UIEVENT_BUTTONDOWN, wparam, lparam, pt, static_cast<uint16_t>(wparam));
        }
        else
        {
            deliver(c, UIEVENT_DBLCLICK, wparam, lparam, pt, static_cast<uint16_t>(wparam));
            m_capture = c;
        }
        return false;
    }
    case WM_LBUTTONUP:
    {
        const CUIPoint pt = point_of(lparam);
        m_last_mouse = pt;
        // The button-up goes only to the control that got the press; a release without one, such
        // as a press that began elsewhere, is dropped.
        if (!m_capture) return false;
        ReleaseCapture();
        m_mouse_captured = false;
        CControlUI* c = m_capture;
        m_capture = nullptr;
        deliver(c, UIEVENT_BUTTONUP, wparam, lparam, pt, static_cast<uint16_t>(wparam));
        return false;
    }
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    {
        if (!m_no_activate) SetFocus(m_window);
        if (!m_root) return false;
        const CUIPoint pt = point_of(lparam);
        m_last_mouse = pt;
        CControlUI* c = find_control_at(pt);
        if (!c || c->get_manager() != this) return false;
        c->set_focus();
        SetCapture(m_window);
        m_mouse_captured = true;
        deliver(c, message == WM_RBUTTONDOWN ? UIEVENT_RBUTTONDOWN : UIEVENT_MBUTTONDOWN, wparam, lparam, pt,
                static_cast<uint16_t>(wparam));
        m_capture = c;
        return false;
    }
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
    {
        const CUIPoint pt = point_of(lparam);
        m_last_mouse = pt;
        if (m_mouse_captured)
        {
            ReleaseCapture();
            m_mouse_captured = false;
        }
        // Unlike the left button, the up goes to whatever control is under the pointer, and
        // m_capture is left on it; WM_CONTEXTMENU then uses it as its target.
        m_capture = find_control_at(pt);
        if (m_capture)
            deliver(m_capture, message == WM_RBUTTONUP ? UIEVENT_RBUTTONUP : UIEVENT_MBUTTONUP, wparam, lparam, pt,
                    static_cast<uint16_t>(wparam));
        return false;
    }
    case WM_CONTEXTMENU:
    {
        if (!m_root) return false;
        const CUIPoint pt = client_point_of_screen(m_window, lparam);
        m_last_mouse = pt;
        if (!m_capture) return false;
        if (m_mouse_captured)
        {
            ReleaseCapture();
            m_mouse_captured = false;
        }
        CControlUI* c = m_capture;
        // The control is passed in lparam in place of the screen point.
        deliver(c, UIEVENT_CONTEXTMENU, wparam, reinterpret_cast<LPARAM>(c), pt, static_cast<uint16_t>(wparam));
        m_capture = nullptr;
        return false;
    }
    case WM_MOUSEWHEEL:
    {
        if (!m_root) return false;
        const CUIPoint pt = client_point_of_screen(m_window, lparam);
        m_last_mouse = pt;
        CControlUI* c = find_control_at(pt);
        if (!c || c->get_manager() != this) return false;
        // The low word of wp is 1 for a negative delta and 0 otherwise; the high word is the raw
        // delta. Example: delta -120 gives low word 1 and high word 0xFF88.
        const short delta = static_cast<short>(HIWORD(wparam));
        const WPARAM wp = MAKEWPARAM(delta < 0 ? 1 : 0, HIWORD(wparam));
        deliver(c, UIEVENT_SCROLLWHEEL, wp, lparam, pt, get_key_state());
        // A made-up move at the same point updates hover, since content may have scrolled under
        // the pointer.
        SendMessageW(m_window, WM_MOUSEMOVE, 0, MAKELPARAM(m_last_mouse.x, m_last_mouse.y));
        return false;
    }
    case WM_MOUSEHOVER:
    {
        // Hover tracking ends here; the next mouse move arms it again.
        m_mouse_tracking = false;
        const CUIPoint pt = point_of(lparam);
        CControlUI* c = find_control_at(pt);
        if (!c) return false;
        // The hover event goes to the hovered control, while the tooltip comes from the control
        // under the point in lparam.
        if (m_hover) deliver(m_hover, UIEVENT_MOUSEHOVER, wparam, lparam, pt, get_key_state());
        const CUIString tip = c->get_tooltip();
        if (!tip.is_empty()) m_tooltip.show(m_window, c->get_pos(), tip, c->get_tooltip_width());
        result = 0;
        return true;
    }
    case WM_MOUSELEAVE:
    {
        m_tooltip.hide();
        // Still over the client area of the active window, such as over a native child: a move at
        // the real point refreshes hover. Otherwise a move with lparam -1, which point_of reads as
        // (-1,-1), takes hover away.
        if (m_mouse_tracking)
        {
            POINT pt;
            RECT wr;
            GetCursorPos(&pt);
            GetWindowRect(m_window, &wr);
            if (!IsIconic(m_window) && GetActiveWindow() == m_window && PtInRect(&wr, pt) &&
                SendMessageW(m_window, WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y)) == HTCLIENT)
            {
                ScreenToClient(m_window, &pt);
                SendMessageW(m_window, WM_MOUSEMOVE, 0, MAKELPARAM(pt.x, pt.y));
            }
            else
                SendMessageW(m_window, WM_MOUSEMOVE, 0, static_cast<LPARAM>(-1));
        }
        m_mouse_tracking = false;
        return false;
    }
    default:
        return false;
    }
}

void CPaintManagerUI::handle_mouse_move(WPARAM wparam, LPARAM lparam)
{
    // TrackMouseEvent is armed once per tracking period; WM_MOUSEHOVER and WM_MOUSELEAVE clear the
    // flag.
    if (!m_mouse_tracking)
    {
        TRACKMOUSEEVENT tme{};
        tme.cbSize = sizeof(tme);
        tme.dwFlags = TME_HOVER | TME_LEAVE;
        tme.hwndTrack = m_window;
        tme.dwHoverTime = m_tooltip.hover_time(static_cast<DWORD>(m_hover_time));
        TrackMouseEvent(&tme);
        m_mouse_tracking = true;
    }
    const CUIPoint pt = point_of(lparam);
    m_last_mouse = pt;
    CControlUI* c = find_control_at(pt);
    // Over a control of another manager nothing is delivered, and hover is left as it was.
    if (c && c->get_manager() != this) return;
    const uint16_t ks = get_key_state();
    // Enter and leave happen only without capture, so a drag keeps hover on the pressed control.
    if (!m_mouse_captured)
    {
        if (c != m_hover && m_hover)
        {
            // A copy is walked so that handlers may change m_mouse_leave_controls; each listed
            // control gets a leave event naming the hovered control as sender.
            CUIPtrArray extra(m_mouse_leave_controls);
            for (int i = 0; i < extra.size(); ++i)
                deliver(static_cast<CControlUI*>(extra[i]), UIEVENT_MOUSELEAVE, wparam, lparam, pt, ks, m_hover);
            if (m_hover) deliver(m_hover, UIEVENT_MOUSELEAVE, wparam, lparam, pt, ks);
            m_hover = nullptr;
            m_tooltip.hide();
        }
        if (c != m_hover && c)
        {
            deliver(c, UIEVENT_MOUSEENTER, wparam, lparam, pt, ks);
            m_hover = c;
        }
    }
    // Under capture, moves go to the captured control even when the pointer is over another.
    if (m_capture)
        deliver(m_capture, UIEVENT_MOUSEMOVE, wparam, lparam, pt, ks);
    else if (c)
        deliver(c, UIEVENT_MOUSEMOVE, wparam, lparam, pt, ks);
}

bool CPaintManagerUI::translate_accelerator(MSG* msg)
{
    // The first translator that returns 0 consumes the message.
    for (int i = 0; i < m_translate_accelerators.size(); ++i)
        if (static_cast<ITranslateAccelerator*>(m_translate_accelerators[i])->translate_accelerator(msg) == 0)
            return true;
    return false;
}

bool CPaintManagerUI::pre_message_handler(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& /*result*/)
{
    // The first pre-filter that reports handled consumes the message; the result parameter goes
    // unused.
    for (int i = 0; i < m_pre_message_filters.size(); ++i)
    {
        bool handled = false;
        static_cast<IMessageFilterUI*>(m_pre_message_filters[i])->message_handler(message, wparam, lparam, handled);
        if (handled) return true;
    }
    switch (message)
    {
    case WM_KEYDOWN:
        if (wparam == VK_TAB)
        {
            show_focus_mark(true);
            // Shift held down makes the move go backward.
            set_next_tab_control(GetKeyState(VK_SHIFT) >= 0);
            return true;
        }
        return handle_dialog_key(message, wparam);
    case WM_SYSKEYDOWN:
        if (m_focus)
            deliver(m_focus, UIEVENT_SYSKEY, wparam, lparam, m_last_mouse, get_key_state(), nullptr,
                    static_cast<wchar_t>(wparam));
        return false;
    case WM_SYSCHAR:
    {
        if (!m_root) return false;
        // wparam is upper-cased the same way as each shortcut, so the match ignores case.
        ShortcutSearch s{static_cast<wchar_t>(reinterpret_cast<UINT_PTR>(
                             CharUpperW(reinterpret_cast<LPWSTR>(static_cast<UINT_PTR>(static_cast<wchar_t>(wparam)))))),
                         false};
        // Document order, so that a label's key lands on the control that follows it (a
        // last-to-first walk would reach the label after its followers and find nothing).
        CControlUI* target = m_root->find_control(find_shortcut, &s, UIFIND_ME_FIRST | UIFIND_ENABLED);
        if (!target) return false;
        target->set_focus();
        target->activate();
        return true;
    }
    default:
        return false;
    }
}

bool CPaintManagerUI::translate_message(const MSG* msg)
{
    // Translators get a copy, so they cannot alter the caller's MSG.
    MSG copy = *msg;
    LRESULT result = 0;
    const int n = manager_count();
    // For a child window, each manager whose window is the target or one of its ancestors gets a
    // turn. Only an accelerator can consume the message, since the pre-handler's answer is ignored
    // here.
    if (GetWindowLongW(msg->hwnd, GWL_STYLE) & WS_CHILD)
    {
        for (int i = 0; i < n; ++i)
        {
            CPaintManagerUI* m = manager_at(i);
            for (HWND w = GetParent(msg->hwnd); w; w = GetParent(w))
            {
                if (m->get_window() != msg->hwnd && m->get_window() != w) continue;
                if (m->translate_accelerator(&copy)) return true;
                m->pre_message_handler(msg->message, msg->wParam, msg->lParam, result);
            }
        }
        return false;
    }
    // For a top-level window the first manager owning it decides, through accelerators and then
    // the pre-handler.
    for (int i = 0; i < n; ++i)
    {
        CPaintManagerUI* m = manager_at(i);
        if (m->get_window() != msg->hwnd) continue;
        return m->translate_accelerator(&copy) || m->pre_message_handler(msg->message, msg->wParam, msg->lParam, result);
    }
    return false;
}

// Ends all mouse interaction: leave events, tooltip, a button-up to the captured control, then the
// system capture.
void CPaintManagerUI::release_mouse()
{
    const uint16_t ks = get_key_state();
    if (m_hover)
    {
        CUIPtrArray extra(m_mouse_leave_controls);
        for (int i = 0; i < extra.size(); ++i)
            deliver(static_cast<CControlUI*>(extra[i]), UIEVENT_MOUSELEAVE, 0, 0, m_last_mouse, ks, m_hover);
        if (m_hover) deliver(m_hover, UIEVENT_MOUSELEAVE, 0, 0, m_last_mouse, ks);
        m_hover = nullptr;
    }
    m_tooltip.hide();
    if (m_capture)
    {
        // The button-up lands just outside the control, so that no control takes it for a click.
        CControlUI* held = m_capture;
        m_capture = nullptr;
        const CUIRect pos = held->get_pos();
        // Example: a control whose position starts at (10,20) gets the button-up at (9,19).
        deliver(held, UIEVENT_BUTTONUP, 0, 0, CUIPoint(pos.left - 1, pos.top - 1), ks);
    }
    if (m_mouse_captured)
    {
        m_mouse_captured = false;
        ReleaseCapture();
    }
}

} // namespace Lomar
