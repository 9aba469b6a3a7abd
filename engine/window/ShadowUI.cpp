/*
 * Draws a soft drop shadow for a top-level window in a separate layered, click-through popup that
 * follows it. create makes the popup from the class that register_shadow_class registers, so that
 * must run first. create also records the shadow in a per-process map keyed by the watched window
 * and swaps that window's procedure for watch_proc. watch_proc moves, hides, shows and redraws the
 * popup as the window changes, then passes the message on to the saved procedure. update renders
 * the bitmap, either computed from the window's shape by distance or stretched from a skin image,
 * and pushes it with UpdateLayeredWindow; three status bits (enabled, parent visible, shown)
 * decide what each message may do.
 */
#include "window/ShadowUI.h"

#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "render/SkinRenderer.h"
#include "resources/DibSection.h"
#include "window/PaintManagerUI.h"

namespace Lomar {

namespace {

// Window class of every shadow popup, registered once per process by register_shadow_class.
const wchar_t kShadowClass[] = L"LomarShadowWnd";

// Maps each watched window to its shadow so the static watch_proc can find the instance; a
// function-local static built on first use.
std::map<HWND, CShadowUI*>& registry()
{
    static std::map<HWND, CShadowUI*> map;
    return map;
}

bool g_class_registered = false;

} // namespace

// The popup is destroyed first; the saved procedure goes back only if watch_proc is still the
// installed one, since another subclass may sit on top, and the registry entry is erased either
// way.
CShadowUI::~CShadowUI()
{
    if (m_window && IsWindow(m_window)) DestroyWindow(m_window);
    if (m_watched)
    {
        // The window outlives its shadow: give it its own procedure back.
        if (IsWindow(m_watched) &&
            GetWindowLongPtrW(m_watched, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(watch_proc))
            SetWindowLongPtrW(m_watched, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_parent_proc));
        registry().erase(m_watched);
    }
}

// DefWindowProcW is the popup's procedure: the popup handles nothing itself, and watch_proc drives
// it. Repeat calls return false.
bool CShadowUI::register_shadow_class(HINSTANCE instance)
{
    if (g_class_registered) return false;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = kShadowClass;
    RegisterClassExW(&wc);
    g_class_registered = true;
    return true;
}

void CShadowUI::redraw_if_shown()
{
    // Redraws only while the popup exists, is shown and a window is watched; otherwise the new
    // value waits for the next update.
    if (m_window && (m_status & STATUS_SHOWN) && m_watched) update(m_watched);
}

bool CShadowUI::set_size(int n)
{
    // Size and offsets stay in -35..35, sharpness in 0..35 and darkness in 0..255, so each fits
    // its 8-bit field; an out-of-range value returns false and leaves the setting unchanged.
    if (n < -35 || n > 35) return false;
    m_size = static_cast<int8_t>(n);
    redraw_if_shown();
    return true;
}

bool CShadowUI::set_sharpness(int n)
{
    if (n < 0 || n > 35) return false;
    m_sharpness = static_cast<uint8_t>(n);
    redraw_if_shown();
    return true;
}

bool CShadowUI::set_darkness(int n)
{
    if (n < 0 || n > 255) return false;
    m_darkness = static_cast<uint8_t>(n);
    redraw_if_shown();
    return true;
}

bool CShadowUI::set_position(int x, int y)
{
    if (x < -35 || x > 35 || y < -35 || y > 35) return false;
    m_x_offset = static_cast<int8_t>(x);
    m_y_offset = static_cast<int8_t>(y);
    redraw_if_shown();
    return true;
}

bool CShadowUI::set_color(uint32_t rgb)
{
    // Red in bits 16..23, green in 8..15, blue in 0..7, as compute_shadow reads it; the top byte
    // is ignored.
    m_color = rgb;
    redraw_if_shown();
    return true;
}

bool CShadowUI::set_image(const wchar_t* name)
{
    if (!name) return false;
    // Image mode stays on from here; shadow_origin then ignores the offsets, and size only sets
    // the margin around the window.
    m_image_mode = true;
    m_image = name;
    redraw_if_shown();
    return true;
}

bool CShadowUI::set_shadow_corner(int l, int t, int r, int b)
{
    if (l < 0 || t < 0 || r < 0 || b < 0) return false;
    // Nine-slice corners of the image in skin units; px scales them when drawing.
    m_corner = CUIRect(l, t, r, b);
    redraw_if_shown();
    return true;
}

void CShadowUI::create(CPaintManagerUI* manager)
{
    // A disabled shadow never subclasses the window; a second call for the same window only
    // refreshes the manager.
    if (!m_show || !manager || !manager->get_window()) return;
    m_manager = manager;
    HWND w = manager->get_window();
    if (m_window && m_watched == w) return;   // already watching this window
    m_watched = w;
    // The entry is registered before the procedure is swapped, so watch_proc finds the shadow from
    // its first message.
    registry()[w] = this;
    const LONG style = GetWindowLongW(w, GWL_STYLE);
    // WS_EX_TRANSPARENT lets clicks fall through the popup; the watched window is its owner.
    m_window = CreateWindowExW(WS_EX_LAYERED | WS_EX_TRANSPARENT, kShadowClass, nullptr,
                               WS_POPUP | WS_BORDER | WS_SYSMENU | (style & WS_DLGFRAME), CW_USEDEFAULT, 0, 0, 0, w,
                               nullptr, GetModuleHandleW(nullptr), nullptr);
    // A hidden window leaves only ENABLED set; a minimized or maximized one gets no shadow until
    // restored; only a normal visible window shows and draws it now.
    if (!(style & WS_VISIBLE))
        m_status = STATUS_ENABLED;
    else if (style & (WS_MINIMIZE | WS_MAXIMIZE))
        m_status = STATUS_ENABLED | STATUS_PARENT_VISIBLE;
    else
    {
        m_status = STATUS_ENABLED | STATUS_SHOWN | STATUS_PARENT_VISIBLE;
        ShowWindow(m_window, SW_SHOWNOACTIVATE);
        update(w);
    }
    // The old procedure is kept for watch_proc to forward to and for the destructor to restore.
    m_parent_proc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(w, GWLP_WNDPROC));
    SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(watch_proc));
}

// Skin values are in 100% units; for example, 10 at a scale of 150 gives 15 pixels.
int CShadowUI::px(int skin_value) const { return m_manager ? m_manager->scale(skin_value) : skin_value; }

// The bitmap is `size` larger on every side, so its corner sits `size` up-left of the window,
// shifted by the offsets. For example, a window at (100,100) with size 10 and offset (3,5) gives
// (93,95).
POINT CShadowUI::shadow_origin(const RECT& wr) const
{
    const int size = px(m_size);
    if (m_image_mode) return POINT{wr.left - size, wr.top - size};
    return POINT{wr.left + px(m_x_offset) - size, wr.top + px(m_y_offset) - size};
}

// Full darkness inside the core, then a linear fade over sharpness+1 pixels, then 0 beyond the
// radius. For example, size 10, sharpness 4 and darkness 200 give core 6 and radius 10; d=3 gives
// 200, d=8 gives 120, d=10 gives 40 and d=11 gives 0.
uint8_t CShadowUI::kernel_alpha(double d, int size, int sharpness, int darkness)
{
    const int core = size > sharpness ? size - sharpness : 0;
    const int radius = size > sharpness ? size : sharpness;
    if (d < core) return static_cast<uint8_t>(darkness);
    if (d <= radius) return static_cast<uint8_t>((1.0 - (d - core) / (sharpness + 1)) * darkness);
    return 0;
}

// Each pixel takes the distance to the nearest point of the window's shape within `radius` rows,
// which kernel_alpha turns into alpha; the cost grows with width × height × (2·radius+1).
void CShadowUI::compute_shadow(HWND watched, uint32_t* bits, int width, int height)
{
    RECT wr;
    GetWindowRect(watched, &wr);
    const int ww = wr.right - wr.left, wh = wr.bottom - wr.top;
    // One span per row of the window's shape (its region, or the whole rectangle).
    std::vector<int> left(static_cast<size_t>(wh), 0), right(static_cast<size_t>(wh), ww - 1);
    HRGN rgn = CreateRectRgn(0, 0, ww, wh);
    // Region coordinates are relative to the window's corner, like the spans; without a region
    // GetWindowRgn returns ERROR and the full-width spans stay. A span is only a row's outermost
    // covered pixels, so holes inside a row count as covered.
    if (GetWindowRgn(watched, rgn) != ERROR)
        for (int y = 0; y < wh; ++y)
        {
            int l = 0, r = ww - 1;
            while (l < ww && !PtInRegion(rgn, l, y)) ++l;
            while (r >= l && !PtInRegion(rgn, r, y)) --r;
            left[static_cast<size_t>(y)] = l;
            right[static_cast<size_t>(y)] = r;   // r < l: an empty row
        }
    DeleteObject(rgn);

    const int size = px(m_size), sharpness = px(m_sharpness), darkness = m_darkness;
    const int x_offset = px(m_x_offset), y_offset = px(m_y_offset);
    const int radius = size > sharpness ? size : sharpness;
    const uint32_t r8 = (m_color >> 16) & 0xFF, g8 = (m_color >> 8) & 0xFF, b8 = m_color & 0xFF;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // Shape coordinates: the shadow's shape sits `size` in from the bitmap's corner.
            const int sx = x - size, sy = y - size;
            // Stays 1e9 when no row within the radius has a span, which kernel_alpha turns into 0.
            double best = 1e9;
            for (int yy = sy - radius; yy <= sy + radius; ++yy)
            {
                if (yy < 0 || yy >= wh) continue;
                const int l = left[static_cast<size_t>(yy)], r = right[static_cast<size_t>(yy)];
                if (r < l) continue;
                // The horizontal distance is 0 when sx lies inside the span.
                const int dx = sx < l ? l - sx : sx > r ? sx - r : 0;
                const int dy = yy - sy;
                const double d = std::sqrt(static_cast<double>(dx * dx + dy * dy));
                if (d < best) best = d;
            }
            // The colour channels below are premultiplied by alpha, as UpdateLayeredWindow with
            // AC_SRC_ALPHA expects; for example, red 200 at alpha 120 stores 94.
            uint32_t a = kernel_alpha(best, size, sharpness, darkness);
            // What the window itself covers stays clear.
            const int cx = x - size + x_offset, cy = y - size + y_offset;
            // The bitmap is placed offset from the window (shadow_origin), so x - size + x_offset
            // is the window column under this pixel. For example, size 10 and x_offset 3 put pixel
            // 7 over column 0.
            if (cy >= 0 && cy < wh && cx >= left[static_cast<size_t>(cy)] && cx <= right[static_cast<size_t>(cy)]) a = 0;
            // Bottom-up rows.
            bits[static_cast<size_t>(height - 1 - y) * width + x] =
                (a << 24) | ((r8 * a / 255) << 16) | ((g8 * a / 255) << 8) | (b8 * a / 255);
        }
}

// The popup is moved and resized along with every redraw, since the bitmap follows the window's
// current size.
void CShadowUI::update(HWND watched)
{
    if (!m_show || !(m_status & STATUS_SHOWN) || !m_window) return;
    RECT wr;
    GetWindowRect(watched, &wr);
    if (m_image_mode ? m_image.is_empty() : m_size == 0) return;
    // For example, a 300×200 window with size 10 at a scale of 150 gets 15 pixels per side:
    // 330×230.
    const int width = wr.right - wr.left + 2 * px(m_size), height = wr.bottom - wr.top + 2 * px(m_size);
    if (width <= 0 || height <= 0) return;

    uint32_t* bits = nullptr;
    HDC mem = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = mem ? create_dib32(mem, width, height, false, &bits) : nullptr;
    if (!mem || !bitmap)
    {
        if (bitmap) DeleteObject(bitmap);
        if (mem) DeleteDC(mem);
        return;
    }
    HGDIOBJ old = SelectObject(mem, bitmap);
    // Zeroed first, so pixels that nothing draws stay fully transparent.
    std::memset(bits, 0, static_cast<size_t>(width) * height * 4);
    if (m_image_mode)
    {
        ImageView image;
        // When the image is not found, the popup keeps its previous content and place.
        if (!m_manager || !m_manager->lookup_image(m_image, nullptr, 0, nullptr, image))
        {
            SelectObject(mem, old);
            DeleteObject(bitmap);
            DeleteDC(mem);
            return;
        }
        const CUIRect all(0, 0, width, height);
        // Blended even for an opaque image: a plain copy would leave alpha 0, an invisible shadow.
        CSkinRenderer::draw_bitmap(mem, image.bitmap, all, all, CUIRect(0, 0, image.width, image.height),
                                   CUIRect(px(m_corner.left), px(m_corner.top), px(m_corner.right), px(m_corner.bottom)),
                                   true, 255, true, false, false);
    }
    else
        compute_shadow(watched, bits, width, height);

    POINT pos = shadow_origin(wr);
    SetWindowPos(m_window, nullptr, pos.x, pos.y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    SIZE sz{width, height};
    POINT src{0, 0};
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    using Ulw = BOOL(WINAPI*)(HWND, HDC, POINT*, SIZE*, HDC, POINT*, COLORREF, BLENDFUNCTION*, DWORD);
    // Looked up at run time; when it is absent, the popup is still moved and sized but its content
    // is not replaced.
    auto ulw = user32 ? reinterpret_cast<Ulw>(reinterpret_cast<void*>(GetProcAddress(user32, "UpdateLayeredWindow")))
                      : nullptr;
    if (ulw) ulw(m_window, nullptr, &pos, &sz, mem, &src, 0, &blend, ULW_ALPHA);
    // The bitmap is deselected before deletion, because GDI does not delete a bitmap that is still
    // selected into a DC.
    SelectObject(mem, old);
    DeleteObject(bitmap);
    DeleteDC(mem);
}

void CShadowUI::show_now()
{
    // STATUS_SHOWN follows the popup's visibility, and update draws only while it is set.
    ShowWindow(m_window, SW_SHOWNOACTIVATE);
    m_status |= STATUS_SHOWN;
}

void CShadowUI::hide_now()
{
    ShowWindow(m_window, SW_HIDE);
    m_status &= static_cast<uint8_t>(~STATUS_SHOWN);
}

LRESULT CALLBACK CShadowUI::watch_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    auto it = registry().find(window);
    if (it == registry().end()) return 0;
    CShadowUI* s = it->second;
    // The saved procedure is read first, and each message that finds a shadow goes on to it after
    // the switch.
    WNDPROC parent = s->m_parent_proc;
    switch (message)
    {
    case WM_DESTROY:
        // The popup goes with its owner; the null pointer keeps later messages off it, while the
        // registry entry lasts until WM_NCDESTROY.
        if (s->m_window) DestroyWindow(s->m_window);
        s->m_window = nullptr;
        break;
    case WM_MOVE:
        // A move keeps the size, so the popup is only repositioned and stacked just below the
        // window, not redrawn.
        if (s->m_status & STATUS_SHOWN)
        {
            RECT wr;
            GetWindowRect(window, &wr);
            POINT pos = s->shadow_origin(wr);
            SetWindowPos(s->m_window, window, pos.x, pos.y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
        }
        break;
    case WM_SIZE:
        if (s->m_status & STATUS_ENABLED)
        {
            // A maximized or minimized window loses its shadow; a later SIZE_RESTORED while the
            // window is visible brings it back.
            if (wparam == SIZE_MAXIMIZED || wparam == SIZE_MINIMIZED)
                s->hide_now();
            else if (s->m_status & STATUS_PARENT_VISIBLE)
            {
                // m_last_size packs the previous width and height as WM_SIZE does. If either grew
                // (e.g. 300×200 to 320×200), drawing waits for the next WM_PAINT; otherwise it
                // happens now.
                if (LOWORD(lparam) > LOWORD(s->m_last_size) || HIWORD(lparam) > HIWORD(s->m_last_size))
                    s->m_update_pending = true;
                else
                {
                    s->m_status |= STATUS_SHOWN;   // update draws only a shown shadow
                    s->update(window);
                }
                if (!IsWindowVisible(s->m_window)) s->show_now();
                s->m_status |= STATUS_SHOWN;
            }
            s->m_last_size = lparam;
        }
        break;
    case WM_PAINT:
        // Runs before the window's own painting, which the saved procedure does afterwards.
        if (s->m_update_pending)
        {
            s->update(window);
            s->m_update_pending = false;
        }
        break;
    case WM_SHOWWINDOW:
        if (s->m_status & STATUS_ENABLED)
        {
            // A nonzero wparam means the window is being shown; PARENT_VISIBLE makes a repeated
            // show do nothing, and the drawing waits for the next WM_PAINT.
            if (wparam && !(s->m_status & STATUS_PARENT_VISIBLE))
            {
                s->m_update_pending = true;
                s->show_now();
                s->m_status |= STATUS_PARENT_VISIBLE;
            }
            else if (!wparam)
            {
                s->hide_now();
                s->m_status &= static_cast<uint8_t>(~STATUS_PARENT_VISIBLE);
            }
        }
        break;
    case WM_ACTIVATEAPP:
    case WM_NCACTIVATE:
        // Activation changes restack the popup just below the window, but only while the window is
        // enabled.
        if (IsWindowEnabled(window) && s->m_window)
            SetWindowPos(s->m_window, window, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOREDRAW | SWP_NOACTIVATE);
        break;
    case WM_WINDOWPOSCHANGED:
    {
        auto* pos = reinterpret_cast<WINDOWPOS*>(lparam);
        if (s->m_window)
        {
            RECT wr;
            GetWindowRect(window, &wr);
            POINT o = s->shadow_origin(wr);
            SetWindowPos(s->m_window, window, o.x, o.y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
            // Shows and hides through the SWP_SHOWWINDOW and SWP_HIDEWINDOW flags as WM_SHOWWINDOW
            // does; the PARENT_VISIBLE check lets only the first of the two messages show the
            // shadow.
            if ((pos->flags & SWP_SHOWWINDOW) && (s->m_status & STATUS_ENABLED) &&
                !(s->m_status & STATUS_PARENT_VISIBLE))
            {
                s->m_update_pending = true;
                s->show_now();
                s->m_status |= STATUS_PARENT_VISIBLE;
            }
            else if ((pos->flags & SWP_HIDEWINDOW) && (s->m_status & STATUS_ENABLED))
            {
                s->hide_now();
                s->m_status &= static_cast<uint8_t>(~STATUS_PARENT_VISIBLE);
            }
        }
        break;
    }
    case WM_NCDESTROY:
        // This is the window's last message: the entry goes and m_watched is cleared, so the
        // destructor neither restores a procedure nor erases again.
        registry().erase(window);
        s->m_watched = nullptr;
        break;
    case 0x232:   // WM_EXITSIZEMOVE
        // One redraw when a drag or resize loop ends.
        if (s->m_status & STATUS_SHOWN) s->update(window);
        break;
    default:
        break;
    }
    return CallWindowProcW(parent, window, message, wparam, lparam);
}

} // namespace Lomar
