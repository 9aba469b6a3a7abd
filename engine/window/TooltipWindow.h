// CTooltipWindow: the tooltip a skinned window shows for the control under the mouse: the
// common-controls tooltip window, the tool record that describes the tip to it and the text
// that record points at. One per paint manager.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include "core/UIRect.h"
#include "core/UIString.h"

namespace Lomar {

class CTooltipWindow
{
public:
    CTooltipWindow() = default;
    ~CTooltipWindow() { destroy(); }
    CTooltipWindow(const CTooltipWindow&) = delete;
    CTooltipWindow& operator=(const CTooltipWindow&) = delete;

    // Describes the tip (text over rect, in host's client coordinates) afresh. The window is
    // created on the first call, owned by host, with the tool registered and its maximum width
    // set to max_width once; a tip already on screen stays as it is, a hidden one is shown.
    void show(HWND host, const CUIRect& rect, const wchar_t* text, int max_width);
    void hide();
    void destroy();

    HWND window() const { return m_window; }
    // How long the mouse must rest before a tip shows: the window's initial delay, or
    // fallback_ms while there is no window.
    DWORD hover_time(DWORD fallback_ms) const;

private:
    HWND m_window = nullptr;
    TOOLINFOW m_info{};   // the tool as last described to the window
    CUIString m_text;     // what m_info.lpszText points at
};

} // namespace Lomar
