// CPaintManagerUI: the dialog keys (Enter and Esc) and the focus mark that keyboard users follow.
#include <windows.h>

#include "controls/AccessibleInfo.h"
#include "controls/ButtonUI.h"
#include "controls/ControlUI.h"
#include "core/AttributeValues.h"
#include "core/UIText.h"
#include "render/SkinRenderer.h"
#include "window/PaintManagerUI.h"

namespace Lomar {

namespace {

// The mark is drawn this far outside the focused control, so that it does not hide its edge.
const int kFocusMarkGap = 2;

CUIRect focus_mark_rect(const CUIRect& r, int size)
{
    const int out = kFocusMarkGap + size;
    return CUIRect(r.left - out, r.top - out, r.right + out, r.bottom + out);
}

bool is_push_button(CControlUI* control)
{
    return control && control->query_interface(L"Button") && !control->query_interface(L"Option");
}

} // namespace

bool CPaintManagerUI::press_key_button(bool cancel)
{
    CControlUI* target = nullptr;
    // A push button that the keyboard brought the focus to is the one Enter presses, as its mark
    // promises; otherwise the default button of what is shown.
    if (!cancel && m_focus_mark_shown && is_push_button(m_focus)) target = m_focus;
    if (!target) target = find_key_button(m_root, cancel);
    if (!target) return false;
    // A disabled default still takes the key: Enter must not fall through to a focused tick.
    if (target->is_visible() && target->is_enabled()) target->activate();
    return true;
}

bool CPaintManagerUI::handle_dialog_key(UINT message, WPARAM key)
{
    if (message != WM_KEYDOWN || !m_root) return false;
    if (key == VK_RETURN) return press_key_button(false);
    if (key == VK_ESCAPE) return press_key_button(true);
    return false;
}

bool CPaintManagerUI::focus_default_button()
{
    CButtonUI* button = find_key_button(m_root, false);
    if (!button || !button->is_enabled() || !button->is_keyboard_enabled()) return false;
    if (m_update_needed)
        m_default_focus_needed = true;   // the focus move after the layout lands on it
    else
        set_focus(button);
    return true;
}

void CPaintManagerUI::show_focus_mark(bool b)
{
    if (m_focus_mark_shown == b) return;
    if (!b) invalidate_focus_mark();   // where the mark was drawn
    m_focus_mark_shown = b;
    if (b) invalidate_focus_mark();
}

void CPaintManagerUI::invalidate_focus_mark()
{
    if (m_focus_mark_shown && m_focus && m_focus_mark_size > 0)
        invalidate(focus_mark_rect(m_focus->get_pos(), m_focus_mark_size));
}

void CPaintManagerUI::paint_focus_mark()
{
    if (!m_focus_mark_shown || !m_focus || m_focus_mark_size <= 0 || !m_focus->is_visible()) return;
    // Four filled bands, so that the mark covers exactly the pixels it was invalidated for.
    const int s = m_focus_mark_size;
    const CUIRect r = focus_mark_rect(m_focus->get_pos(), s);
    const CUIRect bands[] = {
        CUIRect(r.left, r.top, r.right, r.top + s),              // top
        CUIRect(r.left, r.bottom - s, r.right, r.bottom),        // bottom
        CUIRect(r.left, r.top + s, r.left + s, r.bottom - s),    // left
        CUIRect(r.right - s, r.top + s, r.right, r.bottom - s),  // right
    };
    for (const CUIRect& band : bands) CSkinRenderer::draw_color(m_offscreen_dc, band, m_focus_mark_color);
}

bool CPaintManagerUI::apply_focus_mark_attribute(const wchar_t* name, const wchar_t* value)
{
    if (!name || !value) return false;
    if (equals_no_case(name, L"focusmarkcolor"))
        m_focus_mark_color = attr::read_color(value);
    else if (equals_no_case(name, L"focusmarksize"))
    {
        const long size = attr::read_int(value);
        m_focus_mark_size = size < 0 ? 0 : size > 8 ? 8 : static_cast<int>(size);
    }
    else
        return false;
    return true;
}

} // namespace Lomar
