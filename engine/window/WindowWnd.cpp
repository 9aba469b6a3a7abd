/*
 * Binds a C++ object to a Win32 window. create passes the object as the creation parameter, and
 * the window procedure stores it on WM_NCCREATE: in the window's user data for a plain class, or
 * in a window property for a superclass. Every later message goes through dispatch to the virtual
 * handle_message, whose base passes it to the previous procedure. At WM_NCDESTROY the object is
 * unbound and on_final_message runs, deferred until no handle_message call for the window is still
 * on the stack. show_modal runs its own message loop with the owner disabled and returns the code
 * given to close.
 */
#include "window/WindowWnd.h"

#include "window/PaintManagerUI.h"

namespace Lomar {

const wchar_t* CWindowWnd::get_super_class_name() const { return nullptr; }
UINT CWindowWnd::get_class_style() const { return 0; }

LRESULT CWindowWnd::handle_message(UINT message, WPARAM wparam, LPARAM lparam)
{
    return CallWindowProcW(m_old_wnd_proc, m_hwnd, message, wparam, lparam);
}

void CWindowWnd::on_final_message(HWND) {}

HWND CWindowWnd::create(HWND parent, const wchar_t* name, DWORD style, DWORD ex_style, int x, int y, int cx, int cy,
                        HMENU menu)
{
    // A class that is already registered counts as success, so every object of the same class can
    // create windows. When get_super_class_name is null the plain class is registered.
    if (get_super_class_name() ? !register_superclass() : !register_window_class()) return nullptr;
    // Passing this as lpCreateParams is what the window procedures read on WM_NCCREATE. m_hwnd is
    // set there too, before CreateWindowExW returns, and is null when creation fails.
    m_hwnd = CreateWindowExW(ex_style, get_window_class_name(), name, style, x, y, cx, cy, parent, menu,
                             GetModuleHandleW(nullptr), this);
    return m_hwnd;
}

HWND CWindowWnd::create(HWND parent, const wchar_t* name, DWORD style, DWORD ex_style, const RECT& rc, HMENU menu)
{
    return create(parent, name, style, ex_style, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, menu);
}

void CWindowWnd::show_window(bool show, bool take_focus)
{
    if (!IsWindow(m_hwnd)) return;
    ShowWindow(m_hwnd, show ? (take_focus ? SW_SHOWNORMAL : SW_SHOWNOACTIVATE) : SW_HIDE);
}

UINT CWindowWnd::show_modal()
{
    // Only the local handle is used after the loop, since destroying the window may delete this
    // object.
    HWND window = m_hwnd;   // the object may be gone once the window is destroyed
    HWND owner = GetWindow(window, GW_OWNER);
    ShowWindow(window, SW_SHOWNORMAL);
    if (owner) EnableWindow(owner, FALSE);
    UINT result = 0;
    MSG msg{};
    bool quit = false;
    while (IsWindow(window))
    {
        BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0 || got == -1)
        {
            quit = got == 0;
            break;
        }
        // close posts WM_CLOSE with its code in wParam, so the result is read here. The owner is
        // re-enabled before the window handles WM_CLOSE and is destroyed, so activation can return
        // to the owner rather than to another window.
        if (msg.message == WM_CLOSE && msg.hwnd == window)
        {
            result = static_cast<UINT>(msg.wParam);
            if (owner)
            {
                EnableWindow(owner, TRUE);
                SetFocus(owner);
            }
        }
        // The paint manager gets first look at each message, and a message it takes is not
        // translated or dispatched.
        if (!CPaintManagerUI::translate_message(&msg))
        {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    if (owner)
    {
        EnableWindow(owner, TRUE);
        SetFocus(owner);
    }
    // A WM_QUIT taken by this loop is posted again so the outer loop also ends. A GetMessageW
    // error (-1) ends the loop without posting.
    if (quit) PostQuitMessage(static_cast<int>(msg.wParam));   // let the outer loop end too
    return result;
}

void CWindowWnd::close(UINT code)
{
    // Posting returns before anything closes, so the caller may still use the object. The code
    // later becomes show_modal's result.
    if (IsWindow(m_hwnd)) PostMessageW(m_hwnd, WM_CLOSE, code, 0);
}

void CWindowWnd::set_icon(UINT resource_id)
{
    // The icon size is rounded up to a multiple of 16. For example, 32 stays 32 and 33 becomes 48.
    const int cx = (GetSystemMetrics(SM_CXICON) + 15) & ~15;
    const int cy = (GetSystemMetrics(SM_CYICON) + 15) & ~15;
    HINSTANCE module = GetModuleHandleW(nullptr);
    HICON big = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(resource_id), IMAGE_ICON, cx, cy, LR_DEFAULTCOLOR));
    if (big) SendMessageW(m_hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
    HICON small = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(resource_id), IMAGE_ICON, cx, cy, LR_DEFAULTCOLOR));
    if (small) SendMessageW(m_hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
}

LRESULT CWindowWnd::send_message(UINT message, WPARAM wparam, LPARAM lparam)
{
    return SendMessageW(m_hwnd, message, wparam, lparam);
}

BOOL CWindowWnd::post_message(UINT message, WPARAM wparam, LPARAM lparam)
{
    return PostMessageW(m_hwnd, message, wparam, lparam);
}

bool CWindowWnd::register_window_class()
{
    WNDCLASSW wc{};
    wc.style = get_class_style();
    // No background brush is set, so nothing erases the window before the manager paints it.
    wc.lpfnWndProc = window_proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = get_window_class_name();
    return RegisterClassW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

bool CWindowWnd::register_superclass()
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    // The base class is looked up among the system classes first and then in this module.
    if (!GetClassInfoExW(nullptr, get_super_class_name(), &wc) &&
        !GetClassInfoExW(GetModuleHandleW(nullptr), get_super_class_name(), &wc))
        return false;
    // m_old_wnd_proc is set on every call, even when the class is already registered, so each
    // object forwards to the base class's procedure.
    m_old_wnd_proc = wc.lpfnWndProc;
    wc.lpfnWndProc = superclass_window_proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = get_window_class_name();
    return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// Counts nested calls for this window. When a handler destroys the window, WM_NCDESTROY arrives at
// depth 1 and final_message only marks it pending. When the outer handle_message returns and the
// count drops to 0, on_final_message runs. Nothing of the object is touched after that, since the
// result is held in a local.
LRESULT CWindowWnd::dispatch(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    CDispatchScope scope;
    ++m_dispatching;
    const LRESULT r = handle_message(message, wparam, lparam);
    if (--m_dispatching == 0 && m_final_pending)
    {
        m_final_pending = false;
        on_final_message(window);   // may delete this
    }
    return r;
}

void CWindowWnd::final_message(HWND window)
{
    // m_hwnd is cleared first, so code running before or after on_final_message sees no window.
    m_hwnd = nullptr;
    if (m_dispatching > 0)
        m_final_pending = true;
    else
        on_final_message(window);   // may delete this
}

LRESULT CALLBACK CWindowWnd::window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    CWindowWnd* self = nullptr;
    if (message == WM_NCCREATE)
    {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lparam);
        self = static_cast<CWindowWnd*>(cs->lpCreateParams);
        self->m_hwnd = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    else
    {
        self = reinterpret_cast<CWindowWnd*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (message == WM_NCDESTROY && self)
        {
            // WM_NCDESTROY goes straight to the previous procedure rather than through
            // handle_message. Clearing the pointer before final_message keeps any later message
            // away from an object that may be deleted.
            LRESULT r = CallWindowProcW(self->m_old_wnd_proc, window, message, wparam, lparam);
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            self->final_message(window);
            return r;
        }
    }
    if (self) return self->dispatch(window, message, wparam, lparam);
    return DefWindowProcW(window, message, wparam, lparam);
}

LRESULT CALLBACK CWindowWnd::superclass_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    CWindowWnd* self = nullptr;
    if (message == WM_NCCREATE)
    {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lparam);
        self = static_cast<CWindowWnd*>(cs->lpCreateParams);
        self->m_hwnd = window;
        // The superclass keeps the object in a window property instead of the user data slot, and
        // removes the property at WM_NCDESTROY.
        SetPropW(window, L"WndX", self);
    }
    else
    {
        self = static_cast<CWindowWnd*>(GetPropW(window, L"WndX"));
        if (message == WM_NCDESTROY && self)
        {
            LRESULT r = CallWindowProcW(self->m_old_wnd_proc, window, message, wparam, lparam);
            SetPropW(window, L"WndX", nullptr);
            RemovePropW(window, L"WndX");
            self->final_message(window);
            return r;
        }
    }
    if (self) return self->dispatch(window, message, wparam, lparam);
    return DefWindowProcW(window, message, wparam, lparam);
}

} // namespace Lomar
