/*
 * Keeps an ordered list of child controls and routes layout, visibility, enablement, hit testing,
 * keyboard and wheel input, and painting through that list and through up to two scroll bars that
 * the container owns. Adding a child goes through adopt, which attaches the child to the paint
 * manager and asks for a layout. Removing a child deletes it, hands it to the manager for later
 * cleanup, or only unlists it, depending on m_auto_destroy and m_delayed_destroy. set_pos lays out
 * each visible child over the content rectangle and then calls process_scroll_bar. find_control
 * and paint_layers visit the bars and the children, and let float children reach outside the
 * content rectangle but never outside the container.
 */
#include "controls/ContainerUI.h"

#include <cwchar>
#include <initializer_list>

#include "controls/ScrollBarUI.h"
#include "core/AttributeValues.h"
#include "core/UIText.h"
#include "render/SkinRenderer.h"
#include "window/PaintManagerUI.h"

namespace Lomar {

CContainerUI::CContainerUI() {}

CContainerUI::~CContainerUI()
{
    m_delayed_destroy = false;   // the children go with the container, at once
    remove_all();
    // The bars are not in m_items, so remove_all never touches them and they are deleted here.
    delete m_vertical_scroll_bar;
    delete m_horizontal_scroll_bar;
}

const wchar_t* CContainerUI::get_type_name() const { return L"ContainerUI"; }

void* CContainerUI::query_interface(const wchar_t* name)
{
    // "IContainer" is matched case-sensitively and yields the IContainerUI subobject, whose
    // address can differ from this under multiple inheritance. "Container" is matched without
    // case.
    if (name && std::wcscmp(name, L"IContainer") == 0) return static_cast<IContainerUI*>(this);
    if (equals_no_case(name, L"Container")) return static_cast<CContainerUI*>(this);
    return CControlUI::query_interface(name);
}

CControlUI* CContainerUI::get_item_at(int index) const
{
    // remove_at treats a null result here as a missing item.
    return static_cast<CControlUI*>(m_items.get_at(index));
}

int CContainerUI::get_item_index(CControlUI* control) const { return m_items.find(control); }

bool CContainerUI::set_item_index(CControlUI* control, int index)
{
    // The target index counts positions in the list after the control is taken out. For example,
    // with items [A,B,C], set_item_index(A,2) removes A to give [B,C] and then inserts at 2,
    // giving [B,C,A].
    int at = m_items.find(control);
    if (at < 0) return false;
    request_layout();
    m_items.remove(at);
    return m_items.insert_at(index, control);
}

int CContainerUI::get_count() const { return m_items.size(); }

bool CContainerUI::adopt(CControlUI* control)
{
    if (!control) return false;
    // Attaches the whole subtree of the new child to the manager, with this container as its
    // parent.
    if (m_manager) m_manager->init_controls(control, this);
    // request_layout does nothing while the container is hidden, so under a hidden container the
    // child is marked hidden by its parent instead. It then reports is_visible false until
    // set_visible or set_inherited_visible pushes the container's state down.
    if (is_visible())
        request_layout();
    else
        control->set_inherited_visible(false);
    return true;
}

// adopt runs first, so the child is attached to the manager before it is listed.
bool CContainerUI::add(CControlUI* control) { return adopt(control) && m_items.add(control); }

bool CContainerUI::add_at(CControlUI* control, int index)
{
    return adopt(control) && m_items.insert_at(index, control);
}

void CContainerUI::delete_or_defer(CControlUI* control)
{
    // Deferral needs both the flag and a manager. A container with no manager deletes the child at
    // once.
    if (m_delayed_destroy && m_manager)
        m_manager->add_delayed_cleanup(control);
    else
        delete control;
}

bool CContainerUI::remove(CControlUI* control)
{
    int at = m_items.find(control);
    if (at < 0) return false;
    request_layout();
    // The child is deleted or queued while it is still listed, so the pointer must not be used
    // after this line when m_auto_destroy is set.
    if (m_auto_destroy) delete_or_defer(control);
    return m_items.remove(at);
}

bool CContainerUI::remove_at(int index)
{
    CControlUI* control = get_item_at(index);
    // The qualified call skips any override of remove in a derived class.
    return control ? CContainerUI::remove(control) : false;
}

void CContainerUI::remove_all()
{
    if (m_auto_destroy)
        for (int i = 0; i < m_items.size(); ++i) delete_or_defer(get_item_at(i));
    m_items.empty();
    request_layout();
}

void CContainerUI::set_manager(CPaintManagerUI* manager, CControlUI* parent, bool init_now)
{
    // Children and bars get the manager first, with this container as their parent, and the
    // container's own state is set last.
    for (int i = 0; i < m_items.size(); ++i) get_item_at(i)->set_manager(manager, this, init_now);
    if (m_vertical_scroll_bar) m_vertical_scroll_bar->set_manager(manager, this, init_now);
    if (m_horizontal_scroll_bar) m_horizontal_scroll_bar->set_manager(manager, this, init_now);
    CControlUI::set_manager(manager, parent, init_now);
}

CUIRect CContainerUI::content_rect() const
{
    CUIRect inset = get_inset();
    // Worked example: item (0,0,200,100), inset (5,5,5,5) and a shown vertical bar 10 wide give
    // the content rectangle (5,5,185,95).
    CUIRect rc(m_item.left + inset.left, m_item.top + inset.top, m_item.right - inset.right,
               m_item.bottom - inset.bottom);
    if (is_bar_shown(m_vertical_scroll_bar)) rc.right -= m_vertical_scroll_bar->get_fixed_width();
    if (is_bar_shown(m_horizontal_scroll_bar)) rc.bottom -= m_horizontal_scroll_bar->get_fixed_height();
    return rc;
}

// The whole scrollable content in window coordinates: the part in view and what the bars
// scroll to.
CUIRect CContainerUI::get_client_pos() const
{
    // Shifts the content rectangle back by the scroll position and widens it by the range. Content
    // (5,5,185,95) with position (0,40) and range (0,300) gives (5,-35,185,355).
    CUIRect rc = content_rect();
    const CUISize pos = get_scroll_pos(), range = get_scroll_range();
    rc.offset(-pos.cx, -pos.cy);
    rc.right += range.cx;
    rc.bottom += range.cy;
    return rc;
}

void CContainerUI::set_pos(CUIRect rect, bool invalidate_now)
{
    CControlUI::set_pos(rect, invalidate_now);
    // An empty container skips both the child layout and process_scroll_bar.
    if (m_items.is_empty()) return;
    const CUIRect rc = content_rect();
    // Every non-float child is stacked at the content rectangle's top-left, with the content width
    // and height clamped to its own min and max. For example, content 180 wide and a child max
    // width of 100 give the child a width of 100.
    place_children([&rc](int, CControlUI* child) {
        const int w = clamp_to(rc.width(), child->get_min_width(), child->get_max_width());
        const int h = clamp_to(rc.height(), child->get_min_height(), child->get_max_height());
        child->set_pos(CUIRect(rc.left, rc.top, rc.left + w, rc.top + h), false);
    });
    // The content size is passed as the needed size, so this base layout never asks for more room
    // than it has.
    process_scroll_bar(rc, rc.width(), rc.height());
}

void CContainerUI::move(int dx, int dy, bool invalidate_now)
{
    // The base move only shifts this control's fixed position. Visible children are shifted by the
    // same amount so that they follow it.
    CControlUI::move(dx, dy, invalidate_now);
    for (int i = 0; i < m_items.size(); ++i)
        if (get_item_at(i)->is_visible()) get_item_at(i)->move(dx, dy, false);
}

void CContainerUI::set_visible(bool b)
{
    // The early exit compares only the container's own flag. The children and bars then receive
    // the effective visibility, which also counts the container's own parents.
    if (m_visible == b) return;
    CControlUI::set_visible(b);
    for (int i = 0; i < m_items.size(); ++i) get_item_at(i)->set_inherited_visible(is_visible());
    if (m_vertical_scroll_bar) m_vertical_scroll_bar->set_inherited_visible(is_visible());
    if (m_horizontal_scroll_bar) m_horizontal_scroll_bar->set_inherited_visible(is_visible());
}

void CContainerUI::set_inherited_visible(bool b)
{
    // Always pushes down, even when the effective visibility has not changed.
    CControlUI::set_inherited_visible(b);
    for (int i = 0; i < m_items.size(); ++i) get_item_at(i)->set_inherited_visible(is_visible());
    if (m_vertical_scroll_bar) m_vertical_scroll_bar->set_inherited_visible(is_visible());
    if (m_horizontal_scroll_bar) m_horizontal_scroll_bar->set_inherited_visible(is_visible());
}

void CContainerUI::set_enabled(bool b)
{
    // The base set_enabled is not called, so the container sends no accessibility notice of its
    // own. Each child gets the same flag, while the scroll bars keep theirs.
    if (m_enabled == b) return;
    m_enabled = b;
    for (int i = 0; i < m_items.size(); ++i) get_item_at(i)->set_enabled(b);
    invalidate();
}

void CContainerUI::set_mouse_enabled(bool b)
{
    // The mouse flag goes to the bars but not to the children. The children stay reachable through
    // m_mouse_child in find_control.
    if (m_vertical_scroll_bar) m_vertical_scroll_bar->set_mouse_enabled(b);
    if (m_horizontal_scroll_bar) m_horizontal_scroll_bar->set_mouse_enabled(b);
    m_mouse_enabled = b;
}

CControlUI* CContainerUI::find_control(FindControlProc proc, void* data, uint32_t flags)
{
    if ((flags & UIFIND_VISIBLE) && !is_visible()) return nullptr;
    if ((flags & UIFIND_ENABLED) && !is_enabled()) return nullptr;
    const bool hit_test = (flags & UIFIND_HITTEST) != 0;
    // When hit testing, data must point to a CUIPoint in window coordinates.
    if (hit_test && !point_in_rect(m_item, *static_cast<const CUIPoint*>(data))) return nullptr;
    // With UIFIND_UPDATETEST, a non-null answer from proc for the container itself cuts off the
    // whole subtree.
    if ((flags & UIFIND_UPDATETEST) && proc(this, data)) return nullptr;

    // UIFIND_ME_FIRST offers the container before its bars and children. Otherwise it is offered
    // last, on the final line.
    if ((flags & UIFIND_ME_FIRST) && (!hit_test || m_mouse_enabled))
        if (CControlUI* c = proc(this, data)) return c;

    // The bars are searched before the children, so a click on a bar never reaches content lying
    // under it.
    for (CScrollBarUI* bar : {m_vertical_scroll_bar, m_horizontal_scroll_bar})
        if (bar && (!hit_test || m_mouse_enabled))
            if (CControlUI* c = bar->find_control(proc, data, flags)) return c;

    if (!hit_test || m_mouse_child)
    {
        const CUIRect rc = content_rect();
        const int n = m_items.size();
        for (int k = 0; k < n; ++k)
        {
            // UIFIND_TOP_FIRST walks from the last child, which is painted last and so lies on
            // top, down to the first.
            const int i = (flags & UIFIND_TOP_FIRST) ? n - 1 - k : k;
            CControlUI* child = get_item_at(i);
            if (!child) continue;
            CControlUI* found = child->find_control(proc, data, flags);
            if (!found) continue;
            if (!hit_test) return found;
            // A non-float hit must also lie inside the content rectangle, so children scrolled
            // under the inset or the bars do not catch clicks. A float hit is accepted anywhere
            // inside the container.
            if (found->is_float() || point_in_rect(rc, *static_cast<const CUIPoint*>(data))) return found;
        }
    }

    if (!(flags & UIFIND_ME_FIRST) && (!hit_test || m_mouse_enabled)) return proc(this, data);
    return nullptr;
}

void CContainerUI::handle_event(UIEvent& event)
{
    // With the mouse disabled, mouse events go up to the parent. A root container falls back to
    // the base handler.
    if (!m_mouse_enabled && is_mouse_event(event.type))
    {
        if (m_parent)
            m_parent->handle_event(event);
        else
            CControlUI::handle_event(event);
        return;
    }
    if (event.type == UIEVENT_SETFOCUS)
    {
        // Focus changes are only recorded. Unlike the base handler, the container does not repaint
        // for them.
        m_focused = true;
        return;
    }
    if (event.type == UIEVENT_KILLFOCUS)
    {
        m_focused = false;
        return;
    }
    // Keys and the wheel scroll the vertical bar when it shows, else the horizontal one.
    const bool key = event.type == UIEVENT_KEYDOWN, wheel = event.type == UIEVENT_SCROLLWHEEL;
    // The wheel counts as moving down when the low word of wparam is 1, and any other value counts
    // as up.
    const bool wheel_down = LOWORD(event.wparam) == 1;
    // The vertical bar wins when both bars are shown and enabled. On the horizontal bar, the up
    // and down keys scroll left and right. Keys not listed here go to the base handler, which
    // passes them to the parent.
    if ((key || wheel) && is_bar_shown(m_vertical_scroll_bar) && m_vertical_scroll_bar->is_enabled())
    {
        if (wheel) wheel_down ? line_down() : line_up();
        else if (event.key == VK_PRIOR) page_up();
        else if (event.key == VK_NEXT) page_down();
        else if (event.key == VK_END) end_down();
        else if (event.key == VK_HOME) home_up();
        else if (event.key == VK_UP) line_up();
        else if (event.key == VK_DOWN) line_down();
        else CControlUI::handle_event(event);
        return;
    }
    if ((key || wheel) && is_bar_shown(m_horizontal_scroll_bar) && m_horizontal_scroll_bar->is_enabled())
    {
        if (wheel) wheel_down ? line_right() : line_left();
        else if (event.key == VK_PRIOR) page_left();
        else if (event.key == VK_NEXT) page_right();
        else if (event.key == VK_END) end_right();
        else if (event.key == VK_HOME) home_left();
        else if (event.key == VK_UP) line_left();
        else if (event.key == VK_DOWN) line_right();
        else CControlUI::handle_event(event);
        return;
    }
    CControlUI::handle_event(event);
}

void CContainerUI::apply_attribute(const wchar_t* name, const wchar_t* value)
{
    using namespace attr;
    // A null value is read as an empty string by every branch below.
    if (!value) value = L"";
    if (equals_no_case(name, L"inset"))
        set_inset(read_rect(value));
    else if (equals_no_case(name, L"mousechild"))
        set_mouse_child_enabled(read_bool(value));
    else if (equals_no_case(name, L"childpadding"))
        set_child_padding(static_cast<int>(read_int(value)));
    else if (name && std::wcscmp(name, L"childalign") == 0)
    {
        if (std::wcscmp(value, L"left") == 0) m_child_align = CHILDALIGN_LEFT;
        else if (std::wcscmp(value, L"center") == 0) m_child_align = CHILDALIGN_CENTER;
        else if (std::wcscmp(value, L"right") == 0) m_child_align = CHILDALIGN_RIGHT;
    }
    else if (name && std::wcscmp(name, L"childvalign") == 0)
    {
        if (std::wcscmp(value, L"top") == 0) m_child_valign = CHILDVALIGN_TOP;
        else if (std::wcscmp(value, L"vcenter") == 0) m_child_valign = CHILDVALIGN_VCENTER;
        else if (std::wcscmp(value, L"bottom") == 0) m_child_valign = CHILDVALIGN_BOTTOM;
    }
    else if (equals_no_case(name, L"scrollstepsize"))
        set_scroll_step_size(static_cast<int>(read_int(value)));
    else if (equals_no_case(name, L"vscrollbar"))
        enable_scroll_bar(read_bool(value), m_horizontal_scroll_bar != nullptr);
    else if (equals_no_case(name, L"hscrollbar"))
        enable_scroll_bar(m_vertical_scroll_bar != nullptr, read_bool(value));
    else if (equals_no_case(name, L"vscrollbarstyle"))
    {
        m_vertical_scroll_bar_style = value;
        enable_scroll_bar(true, m_horizontal_scroll_bar != nullptr);
        // This relies on enable_scroll_bar(true, ...) having left a vertical bar in place. The
        // style text is applied as an attribute list, which may itself be a style name.
        m_vertical_scroll_bar->apply_attribute_list(value);
    }
    else if (equals_no_case(name, L"hscrollbarstyle"))
    {
        m_horizontal_scroll_bar_style = value;
        enable_scroll_bar(m_vertical_scroll_bar != nullptr, true);
        m_horizontal_scroll_bar->apply_attribute_list(value);
    }
    else
        CControlUI::apply_attribute(name, value);
}

bool CContainerUI::paint_layers(HDC dc, const CUIRect& paint_rect, CControlUI* stop_control)
{
    CUIRect r1;
    // A paint rectangle that misses the container entirely still counts as success, so the caller
    // goes on with the next controls.
    if (!intersect_rect(r1, paint_rect, m_item)) return true;
    RenderClip outer;
    // The outer clip keeps everything drawn below, float children included, inside the container.
    CSkinRenderer::clip(dc, r1, outer);
    CControlUI::paint_layers(dc, paint_rect, stop_control);

    bool result = true;
    if (!m_items.is_empty())
    {
        const CUIRect rc = content_rect();
        CUIRect r2, scratch;
        // When the paint rectangle misses the content rectangle, only float children can show
        // there, so only they are painted.
        if (!intersect_rect(r2, paint_rect, rc))
        {
            for (int i = 0; i < m_items.size() && result; ++i)
            {
                CControlUI* child = get_item_at(i);
                // Reaching stop_control stops painting of this container, its remaining children
                // and its bars, and returns false so the callers stop as well.
                if (child == stop_control)
                {
                    result = false;
                    break;
                }
                if (!child->is_visible() || !child->is_float()) continue;
                if (!intersect_rect(scratch, paint_rect, child->get_pos())) continue;
                // A float child is painted only when it overlaps both the paint rectangle and the
                // container.
                if (!intersect_rect(scratch, m_item, child->get_pos())) continue;
                if (!child->paint(dc, paint_rect, stop_control)) result = false;
            }
        }
        else
        {
            RenderClip inner;
            CSkinRenderer::clip(dc, r2, inner);
            for (int i = 0; i < m_items.size() && result; ++i)
            {
                CControlUI* child = get_item_at(i);
                if (child == stop_control)
                {
                    result = false;
                    break;
                }
                if (!child->is_visible()) continue;
                if (!intersect_rect(scratch, paint_rect, child->get_pos())) continue;
                if (child->is_float())
                {
                    if (!intersect_rect(scratch, m_item, child->get_pos())) continue;
                    // Float children may overflow the inset, not the container.
                    CSkinRenderer::restore_clip(dc, inner);
                    if (!child->paint(dc, paint_rect, stop_control)) result = false;
                    // The content clip is put back so that the non-float children that follow stay
                    // inside the inset.
                    CSkinRenderer::clip(dc, r2, inner);
                }
                else
                {
                    // A non-float child must overlap the content rectangle, so children scrolled
                    // fully out of view are skipped.
                    if (!intersect_rect(scratch, rc, child->get_pos())) continue;
                    if (!child->paint(dc, paint_rect, stop_control)) result = false;
                }
            }
            CSkinRenderer::restore_clip(dc, inner);
        }
    }
    for (CScrollBarUI* bar : {m_vertical_scroll_bar, m_horizontal_scroll_bar})
    {
        // The bars are painted after the children so they lie on top of them, and they are skipped
        // once painting has been stopped.
        if (!result || !bar || !bar->is_visible()) continue;
        if (bar == stop_control)
        {
            result = false;
            break;
        }
        CUIRect scratch;
        if (intersect_rect(scratch, paint_rect, bar->get_pos()) && !bar->paint(dc, paint_rect, stop_control))
            result = false;
    }
    CSkinRenderer::restore_clip(dc, outer);
    return result;
}

// The inset is stored unscaled and scaled on each read, so it follows the manager's current scale.
CUIRect CContainerUI::get_inset() const { return scale(m_inset); }
void CContainerUI::set_inset(CUIRect inset)
{
    m_inset = inset;
    request_layout();
}
// The child padding is stored unscaled and scaled on each read.
int CContainerUI::get_child_padding() const { return scale(m_child_padding); }
void CContainerUI::set_child_padding(int padding)
{
    m_child_padding = padding;
    request_layout();
}
int CContainerUI::get_child_align() const { return m_child_align; }
void CContainerUI::set_child_align(int align)
{
    m_child_align = align;
    request_layout();
}
int CContainerUI::get_child_valign() const { return m_child_valign; }
void CContainerUI::set_child_valign(int valign)
{
    m_child_valign = valign;
    request_layout();
}
bool CContainerUI::is_auto_destroy() const { return m_auto_destroy; }
void CContainerUI::set_auto_destroy(bool b) { m_auto_destroy = b; }
bool CContainerUI::is_delayed_destroy() const { return m_delayed_destroy; }
void CContainerUI::set_delayed_destroy(bool b) { m_delayed_destroy = b; }
bool CContainerUI::is_mouse_child_enabled() const { return m_mouse_child; }
void CContainerUI::set_mouse_child_enabled(bool b) { m_mouse_child = b; }

int CContainerUI::find_selectable(int index, bool forward) const
{
    // Out-of-range start indices are clamped into the list first. With 5 items, index 7 searching
    // forward checks only item 4, while searching backward checks items 4 down to 0. The result is
    // -1 when there is no visible, enabled item.
    const int n = m_items.size();
    if (n == 0) return -1;
    if (index < 0) index = 0;
    if (index >= n) index = n - 1;
    for (int i = index; forward ? i < n : i >= 0; i += forward ? 1 : -1)
        if (get_item_at(i)->is_visible() && get_item_at(i)->is_enabled()) return i;
    return -1;
}


void CContainerUI::set_float_pos(int index)
{
    CControlUI* child = get_item_at(index);
    if (!child || !child->is_visible() || !child->is_float()) return;
    // W and H are the container's size, and box is the child's scaled fixed position and size from
    // its "pos".
    const int W = m_item.width(), H = m_item.height();
    const CUIRect box = child->get_fixed_box();
    const CUISize xy(box.left, box.top);
    const int w = box.width(), h = box.height();
    CUIRect r;
    const uint32_t align = child->get_float_align();
    // Any align bits make the ratios unused. An axis that has no centre or far-edge bit keeps the
    // fixed offset. For example, W 200, w 50 and FLOATALIGN_CENTER give dx 75, so with the
    // container's left edge at 100 the child's left edge lands at 175.
    if (align != 0)
    {
        r = CUIRect(0, 0, w, h);
        int dx = (align & FLOATALIGN_CENTER) ? (W - w) / 2 : (align & FLOATALIGN_RIGHT) ? W - w : xy.cx;
        int dy = (align & FLOATALIGN_VCENTER) ? (H - h) / 2 : (align & FLOATALIGN_BOTTOM) ? H - h : xy.cy;
        r.offset(dx + m_item.left, dy + m_item.top);
    }
    else
    {
        const UIFloatRatios f = child->get_float_ratios();
        // A negative fixed offset measures from the right or bottom edge instead of the left or
        // top.
        const int bx = xy.cx < 0 ? m_item.right : m_item.left;
        const int by = xy.cy < 0 ? m_item.bottom : m_item.top;
        // The ratios add a share of the container size to each edge. With W 200, left and right
        // ratios of 0.5, an offset of 10 and w 40, the child spans left+110 to left+150, moving
        // with half of the container's growth while keeping its width.
        r.left = static_cast<int>(W * f.left) + bx + xy.cx;
        r.top = static_cast<int>(H * f.top) + by + xy.cy;
        r.right = static_cast<int>(W * f.right) + bx + xy.cx + w;
        r.bottom = static_cast<int>(H * f.bottom) + by + xy.cy + h;
    }
    child->set_pos(r, false);
}

} // namespace Lomar
