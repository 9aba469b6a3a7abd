/*
 * Word-wrapped label that can hold clickable links: m_links holds their rectangles and
 * m_link_count says how many there are. Over a link, the mouse sets the cursor, a press repaints
 * the control, and a release sends a "link" notification with the link's index. m_hover_link
 * tracks the link under the pointer and repaints when it changes, and measure can size the width
 * to the text.
 */
#include "controls/TextUI.h"

#include "core/UIText.h"
#include "render/SkinRenderer.h"
#include "window/PaintManagerUI.h"

namespace Lomar {

CTextUI::CTextUI()
{
    m_text_style = DT_WORDBREAK;
    m_text_padding.left = 2;
    m_text_padding.right = 2;
}
CTextUI::~CTextUI() {}

const wchar_t* CTextUI::get_type_name() const { return L"TextUI"; }

void* CTextUI::query_interface(const wchar_t* name)
{
    if (equals_no_case(name, L"Text")) return static_cast<CTextUI*>(this);
    return CLabelUI::query_interface(name);
}

// Asks for cursor events only while enabled and with at least one link.
uint32_t CTextUI::get_control_flags() const { return (is_enabled() && m_link_count > 0) ? UIFLAG_SETCURSOR : 0; }

void CTextUI::handle_event(UIEvent& event)
{
    if (!is_mouse_enabled() && is_mouse_event(event.type))
    {
        if (m_parent)
            m_parent->handle_event(event);
        else
            CLabelUI::handle_event(event);
        return;
    }
    // The first link that contains the pointer handles the event; other event types over a link go
    // on to the code below.
    for (int i = 0; i < m_link_count; ++i)
    {
        if (!point_in_rect(m_links[i], event.mouse)) continue;
        if (event.type == UIEVENT_SETCURSOR)
        {
            ::SetCursor(::LoadCursorW(nullptr, MAKEINTRESOURCEW(32649)));
            return;
        }
        if (event.type == UIEVENT_BUTTONDOWN || event.type == UIEVENT_DBLCLICK)
        {
            invalidate();
            return;
        }
        if (event.type == UIEVENT_BUTTONUP)
        {
            if (m_manager) m_manager->send_notify(this, L"link", static_cast<uintptr_t>(i));
            return;
        }
    }
    if (event.type == UIEVENT_MOUSEMOVE && m_link_count > 0)
    {
        int hovered = -1;
        // When links overlap, the last one that contains the pointer counts as hovered.
        for (int i = 0; i < m_link_count; ++i)
            if (point_in_rect(m_links[i], event.mouse)) hovered = i;
        if (hovered != m_hover_link)
        {
            m_hover_link = hovered;
            invalidate();
        }
        return;
    }
    if (event.type == UIEVENT_MOUSELEAVE && m_hover_link != -1)
    {
        m_hover_link = -1;
        invalidate();
        return;
    }
    // Context-menu events are swallowed rather than passed to the label.
    if (event.type == UIEVENT_CONTEXTMENU) return;
    CLabelUI::handle_event(event);
}

CUISize CTextUI::measure(CUISize available)
{
    HDC dc = m_manager ? m_manager->get_paint_dc() : nullptr;
    if (dc)
    {
        // DT_CALCRECT fits r to the text; with auto width on, the measured width plus both
        // paddings becomes the fixed width before the base measure runs.
        const int right = m_auto_calc_width ? 9999 : get_fixed_width();
        CUIRect r(m_text_padding.left, 0, right - m_text_padding.right, 9999);
        CSkinRenderer::draw_text(dc, m_manager, r, get_text(), 0, m_font, DT_CALCRECT | m_text_style);
        if (m_auto_calc_width) m_fixed_size.cx = r.width() + m_text_padding.left + m_text_padding.right;
    }
    return CControlUI::measure(available);
}

void CTextUI::paint_text(HDC dc)
{
    resolve_default_colors();
    // Colours are resolved before each paint, and a disabled control draws in
    // m_disabled_text_color.
    draw_label_text(dc, is_enabled() ? m_text_color : m_disabled_text_color, m_font, m_text_padding);
}

} // namespace Lomar
