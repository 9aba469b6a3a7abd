#include "controls/LinearLayoutUI.h"

#include <algorithm>

#include "controls/ScrollBarUI.h"
#include "core/AttributeValues.h"
#include "core/UIRect.h"
#include "core/UIText.h"
#include "render/SkinRenderer.h"
#include "window/PaintManagerUI.h"

namespace Lomar {

namespace {

enum class Align
{
    start,
    center,
    end,
};

// Reads sizes, rectangles and a child's limits along one axis ("main") or across it ("cross").
struct AxisView
{
    bool vertical;

    int main(const CUISize& s) const { return vertical ? s.cy : s.cx; }
    int cross(const CUISize& s) const { return vertical ? s.cx : s.cy; }
    int main_start(const CUIRect& r) const { return vertical ? r.top : r.left; }
    int main_end(const CUIRect& r) const { return vertical ? r.bottom : r.right; }
    int cross_start(const CUIRect& r) const { return vertical ? r.left : r.top; }
    int cross_end(const CUIRect& r) const { return vertical ? r.right : r.bottom; }
    CUISize size(int main_length, int cross_length) const
    {
        return vertical ? CUISize(cross_length, main_length) : CUISize(main_length, cross_length);
    }
    CUIRect rect(int main_at, int cross_at, int main_length, int cross_length) const
    {
        return vertical ? CUIRect(cross_at, main_at, cross_at + cross_length, main_at + main_length)
                        : CUIRect(main_at, cross_at, main_at + main_length, cross_at + cross_length);
    }

    int fixed_main(const CControlUI* c) const { return vertical ? c->get_fixed_height() : c->get_fixed_width(); }
    int fixed_cross(const CControlUI* c) const { return vertical ? c->get_fixed_width() : c->get_fixed_height(); }
    int min_main(const CControlUI* c) const { return vertical ? c->get_min_height() : c->get_min_width(); }
    int max_main(const CControlUI* c) const { return vertical ? c->get_max_height() : c->get_max_width(); }
    int min_cross(const CControlUI* c) const { return vertical ? c->get_min_width() : c->get_min_height(); }
    int max_cross(const CControlUI* c) const { return vertical ? c->get_max_width() : c->get_max_height(); }
    // The limit a child is measured within: its fixed size, or its max size when it has none.
    int limit_main(const CControlUI* c) const { return fixed_main(c) < 1 ? max_main(c) : fixed_main(c); }
    int limit_cross(const CControlUI* c) const { return fixed_cross(c) < 1 ? max_cross(c) : fixed_cross(c); }
    int clamp_main(const CControlUI* c, int v) const { return clamp_to(v, min_main(c), max_main(c)); }
};

Align main_align(const CContainerUI& c, bool vertical)
{
    if (vertical)
        return c.get_child_valign() == CHILDVALIGN_VCENTER ? Align::center
               : c.get_child_valign() == CHILDVALIGN_BOTTOM ? Align::end
                                                             : Align::start;
    return c.get_child_align() == CHILDALIGN_CENTER ? Align::center
           : c.get_child_align() == CHILDALIGN_RIGHT ? Align::end
                                                      : Align::start;
}

Align cross_align(const CContainerUI& c, bool vertical) { return main_align(c, !vertical); }

// Separators are no thicker than this: the strip's edges are computed from the layout's own
// edges, which must not overflow for any number a skin writes.
const int kMaxSeparator = 32767;

// The translucent black of the separator's ghost while it is dragged.
const uint32_t kSeparatorGhost = 0xAA000000;

} // namespace

uint32_t CLinearLayoutUI::get_control_flags() const
{
    return (is_enabled() && m_sep_size != 0) ? UIFLAG_SETCURSOR : 0;
}

void CLinearLayoutUI::apply_attribute(const wchar_t* name, const wchar_t* value)
{
    if (equals_no_case(name, m_axis == Axis::vertical ? L"sepheight" : L"sepwidth"))
        m_sep_size = clamp_to(static_cast<int>(attr::read_int(value)), -kMaxSeparator, kMaxSeparator);
    else if (equals_no_case(name, L"sepimm"))
        m_sep_immediate = attr::read_bool(value);
    else
        CContainerUI::apply_attribute(name, value);
}

CUIRect CLinearLayoutUI::separator_rect() const { return separator_for(m_axis == Axis::vertical ? m_item.height() : m_item.width()); }

CUIRect CLinearLayoutUI::separator_for(int length) const
{
    if (m_sep_size == 0) return CUIRect();
    const int size = m_sep_size > 0 ? m_sep_size : -m_sep_size;
    const CUIRect& r = m_item;
    // A positive size keeps the top (left) edge and moves the other; a negative one the reverse.
    if (m_axis == Axis::vertical)
        return m_sep_size > 0 ? CUIRect(r.left, r.top + length - size, r.right, r.top + length)
                              : CUIRect(r.left, r.bottom - length, r.right, r.bottom - length + size);
    return m_sep_size > 0 ? CUIRect(r.left + length - size, r.top, r.left + length, r.bottom)
                          : CUIRect(r.right - length, r.top, r.right - length + size, r.bottom);
}

int CLinearLayoutUI::dragged_length(CUIPoint mouse) const
{
    const bool vertical = m_axis == Axis::vertical;
    int moved = vertical ? mouse.y - m_drag_origin.y : mouse.x - m_drag_origin.x;
    if (m_sep_size < 0) moved = -moved;
    const int lo = vertical ? get_min_height() : get_min_width();
    const int hi = vertical ? get_max_height() : get_max_width();
    return clamp_to(m_drag_start_length + moved, lo, hi);
}

void CLinearLayoutUI::set_length(int length)
{
    if (m_axis == Axis::vertical)
        set_fixed_height(length);
    else
        set_fixed_width(length);
}

CControlUI* CLinearLayoutUI::find_control(FindControlProc proc, void* data, uint32_t flags)
{
    // The separator lies over the children at the edge; it is the layout's own to hit.
    if ((flags & UIFIND_HITTEST) && m_sep_size != 0 && is_visible() && is_enabled() && m_mouse_enabled &&
        point_in_rect(separator_rect(), *static_cast<const CUIPoint*>(data)))
        return proc(this, data);
    return CContainerUI::find_control(proc, data, flags);
}

void CLinearLayoutUI::handle_event(UIEvent& event)
{
    if (m_sep_size != 0 && is_enabled())
    {
        const bool vertical = m_axis == Axis::vertical;
        switch (event.type)
        {
        case UIEVENT_SETCURSOR:
            if (!point_in_rect(separator_rect(), event.mouse)) break;
            ::SetCursor(::LoadCursorW(nullptr, vertical ? IDC_SIZENS : IDC_SIZEWE));
            return;
        case UIEVENT_BUTTONDOWN:
        case UIEVENT_DBLCLICK:
            if (!point_in_rect(separator_rect(), event.mouse)) break;
            m_dragging = true;
            m_drag_origin = event.mouse;
            m_drag_start_length = vertical ? m_item.height() : m_item.width();
            m_ghost = separator_rect();
            if (!m_sep_immediate && m_manager)
            {
                m_manager->add_post_paint(this);
                m_manager->invalidate(m_ghost);
            }
            return;
        case UIEVENT_MOUSEMOVE:
        {
            if (!m_dragging) break;
            // A move with the button up means its release went elsewhere: end the drag there.
            if (!(event.wparam & MK_LBUTTON))
            {
                UIEvent up = event;
                up.type = UIEVENT_BUTTONUP;
                handle_event(up);
                return;
            }
            const int length = dragged_length(event.mouse);
            if (m_sep_immediate)
            {
                if (length != (vertical ? m_item.height() : m_item.width())) set_length(length);
                return;
            }
            const CUIRect ghost = separator_for(length);
            if (ghost != m_ghost && m_manager)
            {
                CUIRect dirty = m_ghost;
                dirty.join(ghost);
                m_ghost = ghost;
                m_manager->invalidate(dirty);
            }
            return;
        }
        case UIEVENT_BUTTONUP:
        {
            if (!m_dragging) break;
            m_dragging = false;
            const int length = dragged_length(event.mouse);
            if (!m_sep_immediate && m_manager)
            {
                m_manager->remove_post_paint(this);
                m_manager->invalidate(m_ghost);
            }
            set_length(length);
            return;
        }
        default:
            break;
        }
    }
    CContainerUI::handle_event(event);
}

void CLinearLayoutUI::paint_after(HDC dc, const CUIRect& paint_rect)
{
    if (!m_dragging || m_sep_immediate) return;
    CUIRect r;
    if (intersect_rect(r, m_ghost, paint_rect)) CSkinRenderer::draw_color(dc, r, kSeparatorGhost);
}

void CLinearLayoutUI::set_pos(CUIRect rect, bool invalidate_now)
{
    CControlUI::set_pos(rect, invalidate_now);
    const CUIRect rc = content_rect();
    const CUISize needed = m_items.is_empty() ? CUISize() : lay_out_children(rc);
    process_scroll_bar(rc, needed.cx, needed.cy);
}

CUISize CLinearLayoutUI::lay_out_children(const CUIRect& rc)
{
    const AxisView ax{m_axis == Axis::vertical};
    const int child_padding = get_child_padding();
    int avail_main = ax.main(CUISize(rc.width(), rc.height()));
    const int avail_cross = ax.cross(CUISize(rc.width(), rc.height()));
    // With a scroll bar on an axis the children move against its position; with one across,
    // a child may be as wide (or high) as it asks, beyond the room in view.
    const CScrollBarUI* main_bar = ax.vertical ? m_vertical_scroll_bar : m_horizontal_scroll_bar;
    const CScrollBarUI* cross_bar = ax.vertical ? m_horizontal_scroll_bar : m_vertical_scroll_bar;
    const bool main_scrolls = is_bar_shown(main_bar);
    const int main_pos = main_scrolls ? main_bar->get_scroll_pos() : 0;
    const int cross_pos = is_bar_shown(cross_bar) ? cross_bar->get_scroll_pos() : 0;
    const int cross_range = is_bar_shown(cross_bar) ? cross_bar->get_scroll_range() : 0;
    auto cross_limit = [&](const CControlUI* c, int pad_cross) {
        if (cross_bar) return ax.fixed_cross(c) > 0 ? ax.fixed_cross(c) : avail_cross - pad_cross;
        return std::min(ax.limit_cross(c), avail_cross - pad_cross);
    };

    // Measuring pass: the total of the sized children, and how many children adjust.
    int adjustables = 0, fixed = 0, placed = 0;
    for (int i = 0; i < m_items.size(); ++i)
    {
        CControlUI* c = get_item_at(i);
        if (!c->is_visible() || c->is_float()) continue;
        const CUIRect p = c->get_padding();
        const int pad_cross = ax.cross_start(p) + ax.cross_end(p);
        const CUISize sz = c->measure(ax.size(std::min(ax.limit_main(c), avail_main), cross_limit(c, pad_cross)));
        const int length = ax.main(sz) == 0 ? 0 : ax.clamp_main(c, ax.main(sz));
        if (ax.main(sz) == 0) ++adjustables;
        fixed += ax.main_start(p) + ax.main_end(p) + length;
        ++placed;
    }
    if (placed > 0) fixed += (placed - 1) * child_padding;

    const int share = adjustables > 0 ? std::max(0, (avail_main - fixed) / adjustables) : 0;
    int at = ax.main_start(rc) - main_pos;
    if (adjustables == 0 && !main_scrolls)
    {
        const Align align = main_align(*this, ax.vertical);
        if (align == Align::center)
            at = ax.main_start(rc) + (avail_main - fixed) / 2;
        else if (align == Align::end)
            at = ax.main_start(rc) + avail_main - fixed;
    }

    // Placing pass; the last adjustable child takes what is left, so it absorbs the rounding.
    const Align align = cross_align(*this, ax.vertical);
    int remaining = fixed, k = 0, adjust_seen = 0, needed_main = 0, needed_cross = 0;
    place_children([&](int, CControlUI* c) {
        ++k;
        const CUIRect p = c->get_padding();
        const int pad_before = ax.main_start(p), pad_after = ax.main_end(p);
        const int pad_cross = ax.cross_start(p) + ax.cross_end(p);
        avail_main -= pad_before;
        const int measure_main = std::min(ax.limit_main(c), avail_main);
        const int measure_cross = cross_limit(c, pad_cross);
        remaining -= pad_before + pad_after;
        if (k > 1) remaining -= child_padding;
        const CUISize sz = c->measure(ax.size(measure_main, measure_cross));

        int length;
        if (ax.main(sz) == 0)
        {
            ++adjust_seen;
            length = share;
            if (adjust_seen == adjustables) length = std::max(0, avail_main - pad_after - remaining);
            length = ax.clamp_main(c, length);
        }
        else
        {
            length = ax.clamp_main(c, ax.main(sz));
            remaining -= length;
        }

        // Across: a vertical layout sizes a child from its measured width, a horizontal one
        // from its max height (so a child without a fixed height fills the space and one with
        // a fixed height keeps it, through the measure limit). 0 or less fills the space; the
        // result is held to the measure limit, then raised to the min size.
        int across = ax.vertical ? ax.cross(sz) : ax.max_cross(c);
        if (across <= 0) across = avail_cross - pad_cross;
        across = std::max(std::min(across, measure_cross), ax.min_cross(c));

        // Aligned across the whole scrollable extent, then moved by the position.
        const int cross_end = ax.cross_end(rc) + cross_range;
        int cross_at;
        if (align == Align::center)
            cross_at = (ax.cross_start(rc) + cross_end) / 2 - across / 2;
        else if (align == Align::end)
            cross_at = cross_end - ax.cross_end(p) - across;
        else
            cross_at = ax.cross_start(rc) + ax.cross_start(p);
        cross_at -= cross_pos;
        c->set_pos(ax.rect(at + pad_before, cross_at, length, across), false);

        at += length + pad_before + pad_after + child_padding;
        avail_main -= length + pad_after + child_padding;
        needed_main += length + pad_before + pad_after;
        needed_cross = std::max(needed_cross, across + pad_cross);
    });
    if (k > 0) needed_main += (k - 1) * child_padding;
    return ax.size(needed_main, needed_cross);
}

} // namespace Lomar
