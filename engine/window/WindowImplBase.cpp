/*
 * Builds a frameless skinned window on top of CWindowWnd. On WM_CREATE it loads the skin with
 * CSkinBuilder, attaches the resulting control tree to its paint manager and registers itself
 * there as a pre-message filter and a notifier. on_final_message undoes those registrations.
 * handle_message offers each message in turn to a virtual on_* handler, to handle_custom_message,
 * to the paint manager and finally to the CWindowWnd default. A stage passes a message on by
 * leaving handled false. Hit testing turns the skin's size box and caption area into resize and
 * caption codes. Clicks on controls named closebtn, minbtn, maxbtn and restorebtn drive the
 * window.
 */
#include "window/WindowImplBase.h"

#include <cwchar>

#include "builder/SkinBuilder.h"
#include "controls/ControlUI.h"

namespace Lomar {

namespace {

// The notification table pairs the click notification with on_click and is closed by the end
// marker.
const NotifyMapEntry kEntries[] = {
    VX_NOTIFY_RECORD(L"click", L"", WindowImplBase, on_click),
    VX_NOTIFY_END,
};

// Control types, in lower case, that is_in_static_control accepts. A point over any other type, or
// over a control that has any other type among its parents, is not treated as caption.
const wchar_t* const kStaticTypes[] = {
    L"controlui",         L"textui",          L"labelui",        L"containerui",      L"horizontallayoutui",
    L"verticallayoutui",  L"tablayoutui",     L"childlayoutui",  L"dialoglayoutui",   L"progresscontainerui",
};

} // namespace

// This class's entries are linked after CNotifyPump's map, which notify_pump then consults.
const NotifyMap WindowImplBase::s_message_map = {&CNotifyPump::s_message_map, kEntries};

// The failure box in on_create shows this prefix followed by the skin file name.
const wchar_t* skin_load_failure_prefix() { return L"加载资源文件失败："; }

const NotifyMap* WindowImplBase::get_message_map() const { return &s_message_map; }
const wchar_t* WindowImplBase::get_super_class_name() const { return nullptr; }
// CS_DBLCLKS makes the window receive double-click messages.
UINT WindowImplBase::get_class_style() const { return CS_DBLCLKS; }

WindowImplBase::~WindowImplBase() {}

// Undoes on_create's registrations with the manager and has it forget the root. CWindowWnd calls
// this once the window is gone.
void WindowImplBase::on_final_message(HWND)
{
    m_manager.remove_pre_message_filter(this);
    m_manager.remove_notifier(this);
    if (m_manager.get_root()) m_manager.forget_control(m_manager.get_root());
}

void WindowImplBase::reserved_hook() {}
void WindowImplBase::init_window() {}

// A click with no sender yields an empty name, which matches none of the buttons. close(1) posts
// WM_CLOSE with code 1, which show_modal returns as its result.
void WindowImplBase::on_click(UINotify& msg)
{
    CUIString name = msg.sender ? msg.sender->get_name() : CUIString();
    if (name == L"closebtn")
        close(1);
    else if (name == L"minbtn")
        SendMessageW(m_hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    else if (name == L"maxbtn")
        SendMessageW(m_hwnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    else if (name == L"restorebtn")
        SendMessageW(m_hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
}

// Walks from the control up through every parent and answers true only if each type name, compared
// in lower case, is in kStaticTypes. For example, a label inside vertical layouts gives true, but
// any control whose own type is not listed gives false at the first step. A null control gives
// false.
bool WindowImplBase::is_in_static_control(CControlUI* control)
{
    if (!control) return false;
    for (CControlUI* c = control; c; c = c->get_parent())
    {
        CUIString type(c->get_type_name());
        type.make_lower();
        bool known = false;
        for (const wchar_t* t : kStaticTypes) known = known || type == t;
        if (!known) return false;
    }
    return true;
}

const wchar_t* WindowImplBase::get_skin_type() { return L""; }
const wchar_t* WindowImplBase::get_manager_name() { return nullptr; }
// Escape answers 1 and every other key answers 0.
LRESULT WindowImplBase::response_default_key_event(WPARAM wparam) { return wparam == VK_ESCAPE ? 1 : 0; }

// The default handlers leave handled false, so the message goes on to handle_custom_message, the
// manager and the default procedure.
LRESULT WindowImplBase::on_close(UINT, WPARAM, LPARAM, bool& handled)
{
    handled = false;
    return 0;
}
LRESULT WindowImplBase::on_destroy(UINT, WPARAM, LPARAM, bool& handled)
{
    handled = false;
    return 0;
}
// While the window is minimized the message is passed on. Otherwise it is handled here without
// default processing, answering 1 when wparam is 0, that is, on deactivation.
LRESULT WindowImplBase::on_nc_activate(UINT, WPARAM wparam, LPARAM, bool& handled)
{
    if (IsIconic(m_hwnd)) handled = false;
    return wparam == 0 ? 1 : 0;
}
// Answering 0 as handled leaves the whole window rectangle as client area, so no system frame is
// reserved.
LRESULT WindowImplBase::on_nc_calc_size(UINT, WPARAM, LPARAM, bool&) { return 0; }
LRESULT WindowImplBase::on_nc_paint(UINT, WPARAM, LPARAM, bool&) { return 0; }

// The cursor position comes in screen coordinates. The short casts keep negative values on
// monitors left of or above the primary one. Size-box edges apply only while the window is not
// maximized. For example, with a size box of 4 on every side and a 300 by 260 client area, (2,2)
// gives HTTOPLEFT, (150,2) gives HTTOP and (298,150) gives HTRIGHT.
LRESULT WindowImplBase::on_nc_hit_test(UINT, WPARAM, LPARAM lparam, bool&)
{
    POINT pt{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
    ScreenToClient(m_hwnd, &pt);
    RECT rc;
    GetClientRect(m_hwnd, &rc);
    if (!IsZoomed(m_hwnd))
    {
        const CUIRect s = m_manager.get_sizebox();
        if (pt.y < rc.top + s.top)
        {
            if (pt.x < rc.left + s.left) return HTTOPLEFT;
            if (pt.x > rc.right - s.right) return HTTOPRIGHT;
            return HTTOP;
        }
        if (pt.y > rc.bottom - s.bottom)
        {
            if (pt.x < rc.left + s.left) return HTBOTTOMLEFT;
            if (pt.x > rc.right - s.right) return HTBOTTOMRIGHT;
            return HTBOTTOM;
        }
        if (pt.x < rc.left + s.left) return HTLEFT;
        if (pt.x > rc.right - s.right) return HTRIGHT;
    }
    // The caption rect's left and right are insets from the client edges, while its top and bottom
    // are measured from the top. A negative bottom stretches it to the full height. Inside it,
    // only points over static controls drag the window, so buttons in the caption still take
    // clicks.
    const CUIRect k = m_manager.get_caption_rect();
    const LONG bottom = k.bottom < 0 ? rc.bottom : k.bottom;
    if (pt.x >= rc.left + k.left && pt.x < rc.right - k.right && pt.y >= k.top && pt.y < bottom)
        if (is_in_static_control(m_manager.find_control_at(CUIPoint(pt)))) return HTCAPTION;
    return HTCLIENT;
}

// Makes a maximized window fill the work area of its monitor. Track limits come from the manager,
// where a zero maximum means the work area size; the minimum is used as given.
LRESULT WindowImplBase::on_get_min_max_info(UINT, WPARAM, LPARAM lparam, bool&)
{
    auto* mmi = reinterpret_cast<MINMAXINFO*>(lparam);
    MONITORINFO mi{};
    mi.cbSize = sizeof(mi);
    HMONITOR monitor = MonitorFromWindow(m_hwnd, MONITOR_DEFAULTTOPRIMARY);
    GetMonitorInfoW(monitor, &mi);
    RECT work = mi.rcWork;
    // On a monitor other than the primary one the work rect is moved to start at 0,0, so the
    // maximized position is given relative to that monitor.
    if (!(mi.dwFlags & MONITORINFOF_PRIMARY)) OffsetRect(&work, -work.left, -work.top);
    mmi->ptMaxPosition.x = work.left;
    mmi->ptMaxPosition.y = work.top;
    mmi->ptMaxSize.x = work.right - work.left;
    mmi->ptMaxSize.y = work.bottom - work.top;
    const CUISize mx = m_manager.get_max_info(), mn = m_manager.get_min_info();
    mmi->ptMaxTrackSize.x = mx.cx ? mx.cx : work.right - work.left;
    mmi->ptMaxTrackSize.y = mx.cy ? mx.cy : work.bottom - work.top;
    mmi->ptMinTrackSize.x = mn.cx;
    mmi->ptMinTrackSize.y = mn.cy;
    return 0;
}

LRESULT WindowImplBase::on_mouse_wheel(UINT, WPARAM, LPARAM, bool& handled)
{
    handled = false;
    return 0;
}
LRESULT WindowImplBase::on_mouse_hover(UINT, WPARAM, LPARAM, bool& handled)
{
    handled = false;
    return 0;
}

LRESULT WindowImplBase::on_size(UINT, WPARAM, LPARAM, bool& handled)
{
    // A minimized window keeps its region. Otherwise the rounded region is rebuilt at every size
    // change, and handled stays false so the manager also sees the new size.
    if (!IsIconic(m_hwnd))
    {
        RECT r;
        GetWindowRect(m_hwnd, &r);
        const CUISize round = m_manager.get_round_corner();
        // The region's right and bottom edges are excluded, hence the +1 on each. A round corner
        // of 0,0 gives a plain rectangle.
        HRGN rgn = CreateRoundRectRgn(0, 0, r.right - r.left + 1, r.bottom - r.top + 1, round.cx, round.cy);
        SetWindowRgn(m_hwnd, rgn, TRUE);   // the system owns the region now
    }
    handled = false;
    return 0;
}

LRESULT WindowImplBase::on_char(UINT, WPARAM, LPARAM, bool& handled)
{
    handled = false;
    return 0;
}

LRESULT WindowImplBase::on_sys_command(UINT message, WPARAM wparam, LPARAM lparam, bool&)
{
    // SC_CLOSE becomes a sent WM_CLOSE, so it goes through handle_message's WM_CLOSE path. A sent
    // WM_CLOSE never passes through show_modal's queue, so a modal loop closed this way returns 0.
    if (wparam == SC_CLOSE)
    {
        SendMessageW(m_hwnd, WM_CLOSE, 0, 0);
        return 0;
    }
    const BOOL was_zoomed = IsZoomed(m_hwnd);
    LRESULT r = CWindowWnd::handle_message(message, wparam, lparam);
    // The command may have destroyed the window, hence IsWindow. The max and restore buttons swap
    // visibility only when the maximized state actually changed.
    if (IsWindow(m_hwnd) && was_zoomed != IsZoomed(m_hwnd))
    {
        CControlUI* max_btn = m_manager.find_control_by_name(L"maxbtn");
        CControlUI* restore_btn = m_manager.find_control_by_name(L"restorebtn");
        const bool zoomed = IsZoomed(m_hwnd) != FALSE;
        if (max_btn) max_btn->set_visible(!zoomed);
        if (restore_btn) restore_btn->set_visible(zoomed);
    }
    return r;
}

LRESULT WindowImplBase::on_create(UINT, WPARAM, LPARAM, bool&)
{
    LONG style = GetWindowLongW(m_hwnd, GWL_STYLE);
    // The same mask is applied by get_style. Clipping siblings and children keeps the manager's
    // painting out of child windows.
    SetWindowLongW(m_hwnd, GWL_STYLE, (style & static_cast<LONG>(0xFF3FFFFF)) | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
    // The manager must be initialised before the builder runs, because the builder creates
    // controls against it.
    m_manager.init(m_hwnd, get_manager_name());
    m_manager.add_pre_message_filter(this);
    CSkinBuilder builder;
    const wchar_t* type = get_skin_type();
    CControlUI* root;
    // With no skin type, get_skin_file is a file name. Otherwise its text is read as a decimal
    // resource id and loaded as a resource of that type.
    if (!type || !*type)
        root = builder.create(get_skin_file(), nullptr, this, &m_manager);
    else
        root = builder.create(MAKEINTRESOURCEW(std::wcstol(get_skin_file(), nullptr, 10)), type, this, &m_manager);
    // Without a root there is nothing to show. The process reports the file and exits with code 1.
    if (!root)
    {
        CUIString text(skin_load_failure_prefix());
        text += get_skin_file();
        MessageBoxW(nullptr, text, L"Lomar", MB_ICONERROR);
        ExitProcess(1);
    }
    // The root is attached and notifications are enabled before init_window, so overrides of
    // init_window can find controls by name.
    m_manager.attach_root(root);
    m_manager.add_notifier(this);
    init_window();
    return 0;
}

LRESULT WindowImplBase::on_key_down(UINT, WPARAM, LPARAM, bool& handled)
{
    handled = false;
    return 0;
}
LRESULT WindowImplBase::on_kill_focus(UINT, WPARAM, LPARAM, bool& handled)
{
    handled = false;
    return 0;
}
LRESULT WindowImplBase::on_set_focus(UINT, WPARAM, LPARAM, bool& handled)
{
    handled = false;
    return 0;
}
LRESULT WindowImplBase::on_lbutton_down(UINT, WPARAM, LPARAM, bool& handled)
{
    handled = false;
    return 0;
}
LRESULT WindowImplBase::on_lbutton_up(UINT, WPARAM, LPARAM, bool& handled)
{
    handled = false;
    return 0;
}
LRESULT WindowImplBase::on_mouse_move(UINT, WPARAM, LPARAM, bool& handled)
{
    handled = false;
    return 0;
}
LRESULT WindowImplBase::handle_custom_message(UINT, WPARAM, LPARAM, bool& handled)
{
    handled = false;
    return 0;
}

// The style as on_create left it, with the same bits masked out.
LONG WindowImplBase::get_style() { return GetWindowLongW(m_hwnd, GWL_STYLE) & static_cast<LONG>(0xFF3FFFFF); }

// Each listed message goes to its handler with handled preset to true, and unlisted ones start
// unhandled. A message still unhandled is offered to handle_custom_message, then to the manager,
// which reports through its return value and fills result, and last to the class's previous
// procedure.
LRESULT WindowImplBase::handle_message(UINT message, WPARAM wparam, LPARAM lparam)
{
    LRESULT result = 0;
    bool handled = true;
    switch (message)
    {
    case WM_CREATE: result = on_create(message, wparam, lparam, handled); break;
    case WM_DESTROY: result = on_destroy(message, wparam, lparam, handled); break;
    case WM_SIZE: result = on_size(message, wparam, lparam, handled); break;
    case WM_SETFOCUS: result = on_set_focus(message, wparam, lparam, handled); break;
    case WM_KILLFOCUS: result = on_kill_focus(message, wparam, lparam, handled); break;
    case WM_CLOSE:
        // Before the window decides: a window that asks first, or stays open, must not leave a
        // held button to click when the mouse is let go.
        m_manager.release_mouse();
        result = on_close(message, wparam, lparam, handled);
        break;
    case WM_GETMINMAXINFO: result = on_get_min_max_info(message, wparam, lparam, handled); break;
    case WM_NCCALCSIZE: result = on_nc_calc_size(message, wparam, lparam, handled); break;
    case WM_NCHITTEST: result = on_nc_hit_test(message, wparam, lparam, handled); break;
    case WM_NCPAINT: result = on_nc_paint(message, wparam, lparam, handled); break;
    case WM_NCACTIVATE: result = on_nc_activate(message, wparam, lparam, handled); break;
    case WM_KEYDOWN: result = on_key_down(message, wparam, lparam, handled); break;
    case WM_CHAR: result = on_char(message, wparam, lparam, handled); break;
    case WM_SYSCOMMAND: result = on_sys_command(message, wparam, lparam, handled); break;
    case WM_MOUSEMOVE: result = on_mouse_move(message, wparam, lparam, handled); break;
    case WM_LBUTTONDOWN: result = on_lbutton_down(message, wparam, lparam, handled); break;
    case WM_LBUTTONUP: result = on_lbutton_up(message, wparam, lparam, handled); break;
    case WM_MOUSEWHEEL: result = on_mouse_wheel(message, wparam, lparam, handled); break;
    case WM_MOUSEHOVER: result = on_mouse_hover(message, wparam, lparam, handled); break;
    default: handled = false; break;
    }
    if (handled) return result;
    result = handle_custom_message(message, wparam, lparam, handled);
    if (handled) return result;
    if (m_manager.message_handler(message, wparam, lparam, result)) return result;
    return CWindowWnd::handle_message(message, wparam, lparam);
}

// Notifications from the manager go through notify_pump, which looks them up in the map
// get_message_map returns.
void WindowImplBase::notify(UINotify& msg) { notify_pump(msg); }
LRESULT WindowImplBase::message_handler(UINT, WPARAM, LPARAM, bool&) { return 0; }
CControlUI* WindowImplBase::create_control(const wchar_t*) { return nullptr; }
const wchar_t* WindowImplBase::query(const wchar_t*, int) { return nullptr; }

} // namespace Lomar
