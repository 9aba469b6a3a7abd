/*
 * Shows a tooltip for one tool over a rectangle of the host window, hides it again and reports its
 * hover delay, keeping the text alive in m_text because the tool record only points at it.
 */
#include "window/TooltipWindow.h"

namespace Lomar {

void CTooltipWindow::show(HWND host, const CUIRect& rect, const wchar_t* text, int max_width)
{
    // The copy is kept in m_text so that the pointer stored into lpszText below stays valid for as
    // long as the window may read it.
    m_text = text;
    ZeroMemory(&m_info, sizeof m_info);
    m_info.cbSize = TTTOOLINFOW_V2_SIZE;
    m_info.uFlags = TTF_IDISHWND;
    m_info.hwnd = host;
    // With TTF_IDISHWND the tool is named by the host's handle in uId rather than by a number.
    m_info.uId = reinterpret_cast<UINT_PTR>(host);
    m_info.hinst = GetModuleHandleW(nullptr);
    m_info.lpszText = const_cast<LPWSTR>(m_text.data());
    m_info.rect = RECT(rect);
    if (!m_window)
    {
        m_window = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                   CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, host, nullptr, GetModuleHandleW(nullptr),
                                   nullptr);
        // A failed creation leaves m_window null, so the next call tries again.
        if (!m_window) return;
        SendMessageW(m_window, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&m_info));
        SendMessageW(m_window, TTM_SETMAXTIPWIDTH, 0, max_width);
    }
    // A tip already on screen is not described afresh, so new text or a new rect reaches it only
    // after it has been hidden.
    if (IsWindowVisible(m_window)) return;
    SendMessageW(m_window, TTM_SETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&m_info));
    SendMessageW(m_window, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&m_info));
}

void CTooltipWindow::hide()
{
    // Turns tracking off for the tool as last described.
    if (m_window) SendMessageW(m_window, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&m_info));
}

void CTooltipWindow::destroy()
{
    // m_window is cleared even when there was no window, so calling destroy twice, or from the
    // destructor after an explicit call, does nothing more.
    if (m_window) DestroyWindow(m_window);
    m_window = nullptr;
}

DWORD CTooltipWindow::hover_time(DWORD fallback_ms) const
{
    if (!m_window) return fallback_ms;
    // The tooltip's initial delay, so the hover timing follows whatever delay the window was
    // given.
    return static_cast<DWORD>(SendMessageW(m_window, TTM_GETDELAYTIME, TTDT_INITIAL, 0));
}

} // namespace Lomar
