// CContainerUI: scroll bars and scrolling. The bars live in the container; their position is
// the scroll position, their range how much the children need beyond the room in view.
#include <algorithm>
#include <initializer_list>

#include "controls/ContainerUI.h"
#include "controls/ScrollBarUI.h"
#include "window/PaintManagerUI.h"

namespace Lomar {

namespace {

// A layout pass may show or hide a bar, which changes the room of the children; the pass is
// then run again, but never more often than this (content that fits only without a bar, and
// overflows with one, would otherwise flip for ever).
const int kMaxScrollRelayouts = 2;

int pos_of(const CScrollBarUI* bar) { return bar ? bar->get_scroll_pos() : 0; }
int range_of(const CScrollBarUI* bar) { return bar ? bar->get_scroll_range() : 0; }

} // namespace

bool CContainerUI::is_bar_shown(const CScrollBarUI* bar) const { return bar && bar->is_self_visible(); }

CUISize CContainerUI::get_scroll_pos() const
{
    return CUISize(pos_of(m_horizontal_scroll_bar), pos_of(m_vertical_scroll_bar));
}

CUISize CContainerUI::get_scroll_range() const
{
    return CUISize(range_of(m_horizontal_scroll_bar), range_of(m_vertical_scroll_bar));
}

void CContainerUI::set_scroll_pos(CUISize pos, bool notify)
{
    const CUISize old = get_scroll_pos();
    if (m_horizontal_scroll_bar) m_horizontal_scroll_bar->set_scroll_pos(pos.cx);   // clamps
    if (m_vertical_scroll_bar) m_vertical_scroll_bar->set_scroll_pos(pos.cy);
    const CUISize now = get_scroll_pos();
    if (now == old) return;
    scroll_by(now.cx - old.cx, now.cy - old.cy);
    if (notify && m_manager)
        m_manager->send_notify(this, L"scroll", static_cast<uintptr_t>(now.cy), static_cast<intptr_t>(now.cx));
}

// The children in the flow move against the scroll; float children keep their place.
void CContainerUI::scroll_by(int dx, int dy)
{
    for (int i = 0; i < m_items.size(); ++i)
    {
        CControlUI* child = get_item_at(i);
        if (!child->is_visible() || child->is_float()) continue;
        CUIRect r = child->get_pos();
        r.offset(-dx, -dy);
        child->set_pos(r, false);
    }
    invalidate();
}

void CContainerUI::set_scroll_step_size(int size)
{
    if (size > 0) m_scroll_step = size;
}

int CContainerUI::get_scroll_step_size() const { return scale(m_scroll_step); }

int CContainerUI::line_step(bool vertical) const
{
    if (m_scroll_step > 0) return std::max(1, get_scroll_step_size());
    int step = scale(8);
    if (vertical && m_manager) step += m_manager->get_font_height(-1);
    return step;
}

// A page is the room in view less one line, so that a line stays in sight across the turn.
int CContainerUI::page_step(bool vertical) const
{
    const CUIRect rc = content_rect();
    const int line = line_step(vertical);
    return std::max(line, (vertical ? rc.height() : rc.width()) - line);
}

// Moves a position by a step that a skin may make as large as it likes, held to the range.
void CContainerUI::scroll_by_step(int dx, int dy)
{
    const CUISize pos = get_scroll_pos(), range = get_scroll_range();
    set_scroll_pos(CUISize(add_clamped(pos.cx, dx, 0, range.cx), add_clamped(pos.cy, dy, 0, range.cy)));
}

void CContainerUI::line_up() { scroll_by_step(0, -line_step(true)); }
void CContainerUI::line_down() { scroll_by_step(0, line_step(true)); }
void CContainerUI::page_up() { scroll_by_step(0, -page_step(true)); }
void CContainerUI::page_down() { scroll_by_step(0, page_step(true)); }
void CContainerUI::home_up() { set_scroll_pos(CUISize(get_scroll_pos().cx, 0)); }
void CContainerUI::end_down() { set_scroll_pos(CUISize(get_scroll_pos().cx, get_scroll_range().cy)); }
void CContainerUI::line_left() { scroll_by_step(-line_step(false), 0); }
void CContainerUI::line_right() { scroll_by_step(line_step(false), 0); }
void CContainerUI::page_left() { scroll_by_step(-page_step(false), 0); }
void CContainerUI::page_right() { scroll_by_step(page_step(false), 0); }
void CContainerUI::home_left() { set_scroll_pos(CUISize(0, get_scroll_pos().cy)); }
void CContainerUI::end_right() { set_scroll_pos(CUISize(get_scroll_range().cx, get_scroll_pos().cy)); }

CScrollBarUI* CContainerUI::get_vertical_scroll_bar() const { return m_vertical_scroll_bar; }
CScrollBarUI* CContainerUI::get_horizontal_scroll_bar() const { return m_horizontal_scroll_bar; }

// A new bar takes the window's default list ("VScrollBar" or "HScrollBar"), then the
// container's bar style. It stays hidden until a layout finds content that does not fit.
void CContainerUI::enable_scroll_bar(bool vertical, bool horizontal)
{
    struct Axis
    {
        bool wanted;
        CScrollBarUI*& bar;
        bool horizontal;
        const wchar_t* default_list;
        const CUIString& style;
    } const axes[] = {
        {vertical, m_vertical_scroll_bar, false, L"VScrollBar", m_vertical_scroll_bar_style},
        {horizontal, m_horizontal_scroll_bar, true, L"HScrollBar", m_horizontal_scroll_bar_style},
    };
    for (const Axis& a : axes)
    {
        if (a.wanted == (a.bar != nullptr)) continue;
        if (!a.wanted)
        {
            delete a.bar;
            a.bar = nullptr;
            continue;
        }
        a.bar = new CScrollBarUI;
        a.bar->set_owner(this);
        a.bar->set_horizontal(a.horizontal);
        a.bar->set_shown(false);
        a.bar->set_manager(m_manager, this, false);
        a.bar->set_mouse_enabled(m_mouse_enabled);
        if (m_manager)
            if (const wchar_t* list = m_manager->get_default_attribute_list(a.default_list))
                a.bar->apply_attribute_list(list);
        if (!a.style.is_empty()) a.bar->apply_attribute_list(a.style);
    }
    request_layout();
}

void CContainerUI::process_scroll_bar(CUIRect rc, int cx_needed, int cy_needed)
{
    const CUISize before = get_scroll_pos();
    const bool last_pass = m_scroll_relayouts >= kMaxScrollRelayouts;
    bool room_changed = false;
    auto update = [&](CScrollBarUI* bar, int needed, int view) {
        if (!bar) return;
        const int range = std::max(0, needed - view);
        // In the last pass a shown bar stays: the children were laid out beside it.
        const bool show = range > 0 || (last_pass && bar->is_self_visible());
        if (show != bar->is_self_visible())
        {
            bar->set_shown(show);
            room_changed = true;
        }
        bar->set_page_size(view);
        bar->set_scroll_range(range);
    };
    update(m_vertical_scroll_bar, cy_needed, rc.height());
    update(m_horizontal_scroll_bar, cx_needed, rc.width());
    if ((room_changed || get_scroll_pos() != before) && !last_pass)
    {
        ++m_scroll_relayouts;
        set_pos(m_item, false);   // lays the children out again, and places the bars
        --m_scroll_relayouts;
        return;
    }
    if (is_bar_shown(m_vertical_scroll_bar))
        m_vertical_scroll_bar->set_pos(
            CUIRect(rc.right, rc.top, rc.right + m_vertical_scroll_bar->get_fixed_width(), rc.bottom), false);
    if (is_bar_shown(m_horizontal_scroll_bar))
        m_horizontal_scroll_bar->set_pos(
            CUIRect(rc.left, rc.bottom, rc.right, rc.bottom + m_horizontal_scroll_bar->get_fixed_height()), false);
}

} // namespace Lomar
