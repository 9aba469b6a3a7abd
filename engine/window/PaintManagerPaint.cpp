// CPaintManagerUI: the layout-and-paint cycle, layered frames and window settings.
#include <cstring>

#include "controls/ControlUI.h"
#include "render/SkinRenderer.h"
#include "resources/DibSection.h"
#include "window/PaintManagerUI.h"
#include "window/ShadowUI.h"

namespace Lomar {

namespace {

using UpdateLayeredWindowFn = BOOL(WINAPI*)(HWND, HDC, POINT*, SIZE*, HDC, POINT*, COLORREF, BLENDFUNCTION*, DWORD);
using UpdateLayeredWindowIndirectFn = BOOL(WINAPI*)(HWND, const UPDATELAYEREDWINDOWINFO*);
using SetLayeredWindowAttributesFn = BOOL(WINAPI*)(HWND, COLORREF, BYTE, DWORD);

// user32 is always loaded in a GUI process; look its layered-window functions up there.
FARPROC user32_proc(const char* name)
{
    // GetModuleHandleW neither loads the library nor adds a reference; it gives null when user32
    // is not loaded.
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    return user32 ? GetProcAddress(user32, name) : nullptr;
}

UpdateLayeredWindowFn update_layered_window()
{
    // Resolved once, on the first call, and kept in a function-local static.
    static const auto fn = reinterpret_cast<UpdateLayeredWindowFn>(
        reinterpret_cast<void*>(user32_proc("UpdateLayeredWindow")));
    return fn;
}

// Missing before Vista: every frame is then pushed whole.
UpdateLayeredWindowIndirectFn update_layered_window_indirect()
{
    static const auto fn = reinterpret_cast<UpdateLayeredWindowIndirectFn>(
        reinterpret_cast<void*>(user32_proc("UpdateLayeredWindowIndirect")));
    return fn;
}

SetLayeredWindowAttributesFn set_layered_window_attributes()
{
    // Looked up once in the same way; set_opacity skips the call when it is null.
    static const auto fn = reinterpret_cast<SetLayeredWindowAttributesFn>(
        reinterpret_cast<void*>(user32_proc("SetLayeredWindowAttributes")));
    return fn;
}

// GDI drawing leaves alpha 0 in a 32-bit frame: a pixel drawn (not black) with alpha 0 becomes
// opaque. Black with alpha 0 stays transparent, as the cleared frame is.
void repair_gdi_alpha(uint32_t& px)
{
    // Example: 0x00336699 becomes 0xFF336699, while 0x00000000 stays transparent and 0x80336699,
    // which already has alpha, is untouched.
    if ((px & 0xFF000000u) == 0 && (px & 0x00FFFFFFu) != 0) px |= 0xFF000000u;
}

} // namespace

// Only UpdateLayeredWindow is needed; the indirect form is optional and its absence just forces
// whole pushes.
bool CPaintManagerUI::resolve_layered_functions() { return update_layered_window() != nullptr; }

void CPaintManagerUI::delete_offscreen()
{
    if (m_offscreen_dc) DeleteDC(m_offscreen_dc);
    if (m_offscreen_bitmap) DeleteObject(m_offscreen_bitmap);
    m_offscreen_dc = nullptr;
    m_offscreen_bitmap = nullptr;
    // The bits belonged to the bitmap's DIB, and the null bitmap makes the next paint create one
    // at the current client size.
    m_offscreen_bits = nullptr;
}

void CPaintManagerUI::repair_alpha(const CUIRect& rc)
{
    if (!m_offscreen_bits) return;
    CUIRect client;
    GetClientRect(m_window, client.as_rect());
    const int w = client.width(), h = client.height();
    for (int y = rc.top; y < rc.bottom; ++y)
    {
        if (y < 0 || y >= h) continue;
        // Rows are stored bottom-up: client row y sits at row h-1-y, so with h=100 row 0 is the
        // last row. Rows outside the client height and columns outside its width are skipped.
        uint32_t* row = m_offscreen_bits + static_cast<size_t>(h - 1 - y) * static_cast<size_t>(w);
        for (int x = rc.left < 0 ? 0 : rc.left; x < rc.right && x < w; ++x) repair_gdi_alpha(row[x]);
    }
}

bool CPaintManagerUI::handle_paint()
{
    // Without a root, the update area is filled with 0xFF000000 and validated by BeginPaint and
    // EndPaint, so WM_PAINT does not repeat.
    if (!m_root)
    {
        PAINTSTRUCT ps;
        BeginPaint(m_window, &ps);
        CSkinRenderer::draw_color(m_paint_dc, CUIRect(ps.rcPaint), 0xFF000000);
        EndPaint(m_window, &ps);
        return true;
    }
    CUIRect client;
    GetClientRect(m_window, client.as_rect());
    CUIRect paint;
    // With no update region there is nothing to paint.
    if (!GetUpdateRect(m_window, paint.as_rect(), FALSE)) return true;
    // A Tab move that was waiting runs here; if a layout is still pending, set_next_tab_control
    // defers it again and it runs after the layout below.
    if (m_focus_needed) set_next_tab_control(true);

    m_is_painting = true;
    const int W = client.width(), H = client.height();
    bool size_changed = false;
    if (m_update_needed)
    {
        m_update_needed = false;
        if (!rect_is_empty(client) && !IsIconic(m_window))
        {
            // When the root is not flagged, only the controls the walk collects are laid out
            // again; otherwise the off-screen bitmap is dropped and the whole tree is placed in
            // the client rectangle.
            if (!m_root->is_update_needed())
            {
                m_found_controls.empty();
                m_root->find_control(
                    [](CControlUI* c, void* data) -> CControlUI* {
                        if (c->is_update_needed()) static_cast<CUIPtrArray*>(data)->add(c);
                        return c->is_update_needed() ? c : nullptr;
                    },
                    &m_found_controls, UIFIND_ME_FIRST | UIFIND_UPDATETEST | UIFIND_VISIBLE);
                // Each control is placed again where it stands (a float one keeps its place
                // relative to its parent, which has not moved).
                for (int i = 0; i < m_found_controls.size(); ++i)
                {
                    auto* c = static_cast<CControlUI*>(m_found_controls[i]);
                    c->set_pos(c->get_pos(), true);
                }
            }
            else
            {
                // The client size may have changed; a bitmap of the new size is made further down.
                delete_offscreen();
                m_root->set_pos(client, true);
            }
            size_changed = true;
            // A Tab move asked for before this layout lands now, before the frame is painted.
            if (m_focus_needed) set_next_tab_control(true);
            if (m_first_layout)
            {
                m_first_layout = false;
                // windowinit is sent once, after the first layout; a handler may remove the root,
                // and then painting stops.
                send_notify(m_root, L"windowinit", 0, 0, false);
                if (!m_root)
                {
                    m_is_painting = false;
                    return true;
                }
            }
            if (m_layered && m_layered_changed)
            {
                // A layered change needs a whole repaint: the next WM_PAINT finds no update
                // pending and takes the branch below, which clears the frame.
                invalidate_all();
                m_is_painting = false;
                return true;
            }
            if (m_shadow) m_shadow->update(m_window);
        }
    }
    else if (m_layered && m_layered_changed)
    {
        // The whole frame is cleared to transparent black before the tree is placed again.
        if (m_offscreen_bits) std::memset(m_offscreen_bits, 0, static_cast<size_t>(W) * static_cast<size_t>(H) * 4);
        m_root->set_pos(client, true);
    }

    if (m_layered)
    {
        LONG ex = GetWindowLongW(m_window, GWL_EXSTYLE);
        // WS_EX_LAYERED is set on the first layered paint.
        if (!(ex & WS_EX_LAYERED))
        {
            SetWindowLongW(m_window, GWL_EXSTYLE, ex | WS_EX_LAYERED);
            m_push_whole = true;   // a window turned layered shows nothing until given a whole frame
        }
        // An area recorded in m_layered_update joins the paint area, which is then clipped to the
        // client.
        if (!rect_is_empty(m_layered_update)) paint.join(m_layered_update);
        m_layered_update = CUIRect();
        if (paint.right > client.right) paint.right = client.right;
        if (paint.bottom > client.bottom) paint.bottom = client.bottom;
    }
    // Every frame is painted through the off-screen bitmap of the client size; a new one holds
    // nothing yet, so all of it is painted and shown.
    if (!m_offscreen_bitmap && W > 0 && H > 0)
    {
        if (!m_offscreen_dc) m_offscreen_dc = CreateCompatibleDC(m_paint_dc);
        m_offscreen_bitmap = create_dib32(m_paint_dc, W, H, false, &m_offscreen_bits);
        paint = client;
        m_push_whole = true;
    }

    PAINTSTRUCT ps;
    // BeginPaint validates the update region for layered windows too; their pixels go out through
    // push_layered_frame.
    BeginPaint(m_window, &ps);
    if (m_offscreen_dc && m_offscreen_bitmap)
    {
        HGDIOBJ old_bitmap = SelectObject(m_offscreen_dc, m_offscreen_bitmap);
        paint_frame(paint, W, H);
        if (!m_layered)
        {
            // A normal window receives only the painted part, copied from the off-screen frame.
            BitBlt(m_paint_dc, paint.left, paint.top, paint.width(), paint.height(), m_offscreen_dc, paint.left,
                   paint.top, SRCCOPY);
            frame_shown(paint);
        }
        else
            push_layered_frame(paint, W, H, size_changed || m_layered_changed);
        SelectObject(m_offscreen_dc, old_bitmap);
        if (m_show_update_rect && !m_layered)
        {
            // The pen is created once and kept for the life of the process.
            static HPEN red = CreatePen(PS_SOLID, 1, RGB(220, 0, 0));
            HGDIOBJ op = SelectObject(m_paint_dc, red);
            HGDIOBJ ob = SelectObject(m_paint_dc, GetStockObject(HOLLOW_BRUSH));
            Rectangle(m_paint_dc, paint.left, paint.top, paint.right, paint.bottom);
            SelectObject(m_paint_dc, ob);
            SelectObject(m_paint_dc, op);
        }
    }
    EndPaint(m_window, &ps);
    m_is_painting = false;
    m_layered_changed = false;
    // If painting flagged another update, the window is invalidated again, so another paint
    // follows.
    if (m_update_needed) invalidate_all();
    // windowsize is sent after EndPaint and only when a layout ran.
    if (size_changed && m_root) send_notify(m_root, L"windowsize", 0, 0, true);
    return true;
}

void CPaintManagerUI::paint_frame(const CUIRect& paint, int W, int H)
{
    int saved = SaveDC(m_offscreen_dc);
    // In a layered frame each row of the paint area is cleared to transparent first, so the old
    // pixels do not show through.
    if (m_layered)
        for (int y = paint.top; y < paint.bottom; ++y)
            std::memset(m_offscreen_bits + static_cast<size_t>(H - 1 - y) * W + paint.left, 0,
                        static_cast<size_t>(paint.width()) * 4);
    m_root->paint(m_offscreen_dc, paint, nullptr);
    if (m_layered) copy_native_windows(paint);
    for (int i = 0; i < m_post_paint_controls.size(); ++i)
        static_cast<CControlUI*>(m_post_paint_controls[i])->paint_after(m_offscreen_dc, paint);
    paint_focus_mark();
    RestoreDC(m_offscreen_dc, saved);
    if (m_layered)
    {
        // GDI must finish writing into the DIB before its bits are read directly.
        GdiFlush();
        repair_alpha(paint);
    }
}

void CPaintManagerUI::copy_native_windows(const CUIRect& paint)
{
    // Walking backward lets a dead window be removed at i without skipping the next one; the two
    // arrays stay in step.
    for (int i = m_native_windows.size() - 1; i >= 0; --i)
    {
        HWND child = static_cast<HWND>(m_native_windows[i]);
        if (!IsWindow(child))
        {
            m_native_windows.remove(i);
            m_native_window_controls.remove(i);
            continue;
        }
        if (!IsWindowVisible(child)) continue;
        CUIRect cr;
        GetWindowRect(child, cr.as_rect());
        MapWindowPoints(nullptr, m_window, reinterpret_cast<POINT*>(&cr), 2);
        CUIRect part;
        if (!intersect_rect(part, cr, paint)) continue;
        uint32_t* bits = nullptr;
        HDC cdc = CreateCompatibleDC(m_paint_dc);
        // Each visible native window is printed at full size into its own temporary DIB on every
        // paint, and that DIB is freed afterward.
        HBITMAP cbm = create_dib32(m_paint_dc, cr.width(), cr.height(), false, &bits);
        if (cdc && cbm)
        {
            HGDIOBJ o = SelectObject(cdc, cbm);
            std::memset(bits, 0, static_cast<size_t>(cr.width()) * cr.height() * 4);
            SendMessageW(child, WM_PRINT, reinterpret_cast<WPARAM>(cdc),
                         PRF_CHECKVISIBLE | PRF_CLIENT | PRF_CHILDREN | PRF_OWNED);
            // Any nonzero pixel becomes opaque; pure black stays transparent.
            for (int k = 0; k < cr.width() * cr.height(); ++k)
                if (bits[k]) bits[k] |= 0xFF000000u;
            BitBlt(m_offscreen_dc, cr.left, cr.top, cr.width(), cr.height(), cdc, 0, 0, SRCCOPY);
            SelectObject(cdc, o);
        }
        if (cbm) DeleteObject(cbm);
        if (cdc) DeleteDC(cdc);
    }
}

void CPaintManagerUI::push_layered_frame(const CUIRect& paint, int W, int H, bool whole)
{
    // A whole push is forced when asked for, when m_push_whole is set, or when the paint area is
    // the full frame.
    whole = whole || m_push_whole || paint == CUIRect(0, 0, W, H);
    POINT src{0, 0};
    BLENDFUNCTION blend{AC_SRC_OVER, 0, m_opacity, AC_SRC_ALPHA};
    bool pushed = false;
    // Only the dirty part travels: the system keeps the rest of the frame it was given before.
    UpdateLayeredWindowIndirectFn indirect = update_layered_window_indirect();
    if (!whole && indirect)
    {
        const RECT dirty = paint;
        UPDATELAYEREDWINDOWINFO info{};
        info.cbSize = sizeof info;
        info.hdcDst = m_paint_dc;
        info.hdcSrc = m_offscreen_dc;
        info.pptSrc = &src;
        info.pblend = &blend;
        info.dwFlags = ULW_ALPHA;
        info.prcDirty = &dirty;
        // When the partial push fails or the indirect function is missing, the frame is pushed
        // whole instead.
        pushed = indirect(m_window, &info) != FALSE;
    }
    if (!pushed)
    {
        whole = true;
        RECT wr;
        GetWindowRect(m_window, &wr);
        // A whole push places the frame at the window's top-left with size W by H.
        POINT dst{wr.left, wr.top};
        SIZE size{W, H};
        if (auto ulw = update_layered_window())
            pushed = ulw(m_window, m_paint_dc, &dst, &size, m_offscreen_dc, &src, 0, &blend, ULW_ALPHA) != FALSE;
    }
    // On failure m_push_whole stays set, so the next frame is pushed whole.
    if (!pushed) return;
    m_push_whole = false;
    frame_shown(whole ? CUIRect(0, 0, W, H) : paint);
}

void CPaintManagerUI::frame_shown(const CUIRect& rect)
{
    ++m_frame_count;
    m_last_frame_rect = rect;
    CUIRect shown = rect;
    // Hooks get a copy, so a hook that changes it cannot alter m_last_frame_rect.
    frame_hooks.fire(shown);
}

CUISize CPaintManagerUI::get_frame_size() const
{
    // 0 by 0 before the first paint and after delete_offscreen.
    if (!m_offscreen_bitmap) return CUISize();
    BITMAP bm{};
    GetObjectW(m_offscreen_bitmap, sizeof bm, &bm);
    return CUISize(bm.bmWidth, bm.bmHeight);
}

void CPaintManagerUI::set_initial_size(int cx, int cy)
{
    m_initial_size = CUISize(cx, cy);
    // Once a root exists, only the stored size changes.
    if (m_window && !m_root)
        SetWindowPos(m_window, nullptr, 0, 0, cx, cy, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
}

CUIRect CPaintManagerUI::get_sizebox() const
{
    // Stored unscaled; each getter scales by the current DPI percentage on every call.
    return CUIRect(scale(m_sizebox.left), scale(m_sizebox.top), scale(m_sizebox.right), scale(m_sizebox.bottom));
}
CUIRect CPaintManagerUI::get_caption_rect() const
{
    return CUIRect(scale(m_caption.left), scale(m_caption.top), scale(m_caption.right), scale(m_caption.bottom));
}
CUISize CPaintManagerUI::get_round_corner() const
{
    return CUISize(scale(m_round_corner.cx), scale(m_round_corner.cy));
}
CUISize CPaintManagerUI::get_min_info() const { return CUISize(scale(m_min_info.cx), scale(m_min_info.cy)); }
CUISize CPaintManagerUI::get_max_info() const { return CUISize(scale(m_max_info.cx), scale(m_max_info.cy)); }

void CPaintManagerUI::set_opacity(uint8_t alpha)
{
    // Whole-window alpha through SetLayeredWindowAttributes; set_layered_opacity stores the same
    // field for the blend in push_layered_frame.
    m_opacity = alpha;
    if (!m_window) return;
    LONG ex = GetWindowLongW(m_window, GWL_EXSTYLE);
    SetWindowLongW(m_window, GWL_EXSTYLE, ex | WS_EX_LAYERED);
    if (auto fn = set_layered_window_attributes()) fn(m_window, 0, alpha, LWA_ALPHA);
}

void CPaintManagerUI::set_layered(bool b)
{
    if (!m_window || b == m_layered) return;
    // Child windows are not made layered, and nothing changes without UpdateLayeredWindow.
    if (GetWindowLongW(m_window, GWL_STYLE) & WS_CHILD) return;
    if (!resolve_layered_functions()) return;
    m_layered = b;
    if (m_root) m_root->request_layout();
    invalidate_all();
}

void CPaintManagerUI::set_layered_opacity(uint8_t alpha)
{
    m_opacity = alpha;
    m_layered_changed = true;
    invalidate_all();
}

void CPaintManagerUI::set_layered_image(const wchar_t* image)
{
    m_layered_image = image ? image : L"";
    m_layered_changed = true;
    invalidate_all();
}

void CPaintManagerUI::apply_dpi(int dpi)
{
    // Order: the scale first, then resources rebuilt for it, then cached draw specs dropped, then
    // a new layout.
    m_scale_percent = dpi::percent_for_dpi(dpi);
    m_resources.set_dpi_scale(m_scale_percent);
    m_resources.rebuild_for_dpi();
    remove_all_draw_specs();
    if (m_root)
    {
        m_root->request_layout();
        invalidate_all();
    }
}

void CPaintManagerUI::set_scale_dpi(int dpi)
{
    const int old = m_scale_percent;
    apply_dpi(dpi);
    // Unless maximized, the window is resized in proportion; for example 800 wide going from 100
    // to 150 percent becomes MulDiv(800,150,100) = 1200.
    if (m_window && old != m_scale_percent && !IsZoomed(m_window))
    {
        RECT r;
        GetWindowRect(m_window, &r);
        SetWindowPos(m_window, nullptr, 0, 0, MulDiv(r.right - r.left, m_scale_percent, old),
                     MulDiv(r.bottom - r.top, m_scale_percent, old), SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
    }
    // WM_USER + 2 is posted after every call, whether or not the scale changed.
    if (m_window) PostMessageW(m_window, WM_USER + 2, 0, 0);
}

void CPaintManagerUI::handle_dpi_changed(int dpi, const RECT* suggested)
{
    // Resources and layout switch to the new DPI before the window takes the suggested rectangle.
    apply_dpi(dpi);
    // The system's rectangle keeps the window under the pointer on the new monitor; the size in it
    // is the old size at the new scale.
    if (suggested && !IsZoomed(m_window))
        SetWindowPos(m_window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace Lomar
