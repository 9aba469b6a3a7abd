/*
 * Finds the DPI of a window: the per-window query where user32 has it, else the screen's
 * LOGPIXELSX, else 96.
 */
#include "window/WindowDpi.h"

namespace Lomar {

namespace {

using GetDpiForWindowFn = UINT(WINAPI*)(HWND);

GetDpiForWindowFn get_dpi_for_window()
{
    // The lookup runs once. Later calls reuse the cached pointer, which stays null when user32
    // lacks the export.
    static const GetDpiForWindowFn fn = [] {
        HMODULE user32 = GetModuleHandleW(L"user32.dll");
        return user32 ? reinterpret_cast<GetDpiForWindowFn>(
                            reinterpret_cast<void*>(GetProcAddress(user32, "GetDpiForWindow")))
                      : nullptr;
    }();
    return fn;
}

int system_dpi()
{
    HDC screen = GetDC(nullptr);
    // No screen DC means no answer, so the default of 96 applies.
    if (!screen) return 96;
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

} // namespace

int window_dpi(HWND window)
{
    if (window)
        if (GetDpiForWindowFn fn = get_dpi_for_window())
            if (const UINT dpi = fn(window)) return static_cast<int>(dpi);
    return system_dpi();
}

} // namespace Lomar
