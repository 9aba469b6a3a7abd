// The DPI a window is shown at. Systems that scale per monitor answer GetDpiForWindow, resolved
// from user32 at run time so that the program still starts where it is missing; elsewhere the
// system DPI of the screen applies to every window.
#pragma once

#include <windows.h>

namespace Lomar {

// The window's DPI; the system DPI for a null window or where the per-window query is missing;
// 96 when nothing answers.
int window_dpi(HWND window);

} // namespace Lomar
