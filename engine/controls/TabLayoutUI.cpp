/*
 * Container that shows one child at a time: m_current holds the index of the visible page, or -1
 * when there is none. Adding, inserting and removing children keep that index on the same page and
 * hide other children. set_pos places only the current page, and select_item switches pages, moves
 * focus and tells the manager's listeners.
 */
#include "controls/TabLayoutUI.h"

#include <algorithm>

#include "core/AttributeValues.h"
#include "core/UIText.h"
#include "window/PaintManagerUI.h"

namespace Lomar {

CTabLayoutUI::CTabLayoutUI() {}
CTabLayoutUI::~CTabLayoutUI() {}

const wchar_t* CTabLayoutUI::get_type_name() const { return L"TabLayoutUI"; }

void* CTabLayoutUI::query_interface(const wchar_t* name)
{
    if (equals_no_case(name, L"TabLayout")) return static_cast<CTabLayoutUI*>(this);
    return CContainerUI::query_interface(name);
}

bool CTabLayoutUI::add(CControlUI* control)
{
    if (!CContainerUI::add(control)) return false;
    // The first visible child added becomes the current page; any later child, or an invisible
    // one, is hidden.
    if (m_current == -1 && control->is_visible())
        m_current = get_item_index(control);
    else
        control->set_visible(false);
    return true;
}

bool CTabLayoutUI::add_at(CControlUI* control, int index)
{
    if (!CContainerUI::add_at(control, index)) return false;
    // Inserting at or before the current page shifts its index up by one; a child inserted after
    // it is hidden.
    if (m_current == -1 && control->is_visible())
        m_current = get_item_index(control);
    else if (m_current == -1 || m_current < index)
        control->set_visible(false);
    else
        ++m_current;
    return true;
}

bool CTabLayoutUI::remove(CControlUI* control)
{
    // The index is taken before removal, because the child has no index afterwards.
    const int index = get_item_index(control);
    if (!CContainerUI::remove(control)) return false;
    // Removing the current page makes the first remaining child current and shows it; removing an
    // earlier page moves m_current down by one.
    if (index == m_current)
    {
        if (get_count() == 0)
            m_current = -1;
        else
        {
            m_current = 0;
            get_item_at(0)->set_visible(true);
        }
        request_parent_layout();
    }
    else if (index < m_current)
        --m_current;
    return true;
}

void CTabLayoutUI::remove_all()
{
    m_current = -1;
    CContainerUI::remove_all();
    request_parent_layout();
}

void CTabLayoutUI::set_pos(CUIRect rect, bool invalidate_now)
{
    CControlUI::set_pos(rect, invalidate_now);
    const CUIRect rc = content_rect();
    // Only the current page is placed; float children are placed whatever the page.
    place_children([this, &rc](int i, CControlUI* c) {
        // The page fills the content area minus its padding, unless measure asks for a size. A 0
        // on either axis means fill that axis, and the result is clamped to the child's min and
        // max and anchored at the top-left.
        if (i != m_current) return;
        const CUIRect p = c->get_padding();
        CUIRect r(rc.left + p.left, rc.top + p.top, rc.right - p.right, rc.bottom - p.bottom);
        CUISize sz = c->measure(CUISize(r.width(), r.height()));
        if (sz.cx == 0) sz.cx = r.width();
        if (sz.cy == 0) sz.cy = r.height();
        sz.cx = clamp_to(std::max(0, sz.cx), c->get_min_width(), c->get_max_width());
        sz.cy = clamp_to(std::max(0, sz.cy), c->get_min_height(), c->get_max_height());
        c->set_pos(CUIRect(r.left, r.top, r.left + sz.cx, r.top + sz.cy), true);
    });
}

void CTabLayoutUI::apply_attribute(const wchar_t* name, const wchar_t* value)
{
    const bool selected_id = equals_no_case(name, L"selectedid");
    // Selection happens as the attribute is read, so if the children are not added yet the index
    // fails the range check and nothing is selected.
    if (selected_id) select_item(static_cast<int>(attr::read_int(value)));
    CContainerUI::apply_attribute(name, value);   // "selectedid" too, which also ends as a custom attribute
    if (selected_id) m_attribute_unknown = false;
}

bool CTabLayoutUI::select_item(CControlUI* control)
{
    const int index = get_item_index(control);
    if (index < 0) return false;
    return select_item(index);
}

bool CTabLayoutUI::select_item(int index)
{
    if (index < 0 || index >= get_count()) return false;
    // Selecting the page that is already current returns true and notifies no one.
    if (index == m_current) return true;
    const int old = m_current;
    // Listeners hear of the old page while it still has its child id.
    if (m_manager && old >= 0 && old < get_count())
        m_manager->notify_accessible(get_item_at(old), EVENT_OBJECT_HIDE);
    m_current = index;
    for (int i = 0; i < get_count(); ++i)
    {
        CControlUI* c = get_item_at(i);
        if (i == index)
        {
            c->set_visible(true);
            c->set_focus();
            // Places the new page at once, since set_pos skips every page except the current one.
            set_pos(m_item, true);
        }
        else
            c->set_visible(false);
    }
    request_parent_layout();
    if (m_manager)
    {
        m_manager->set_next_tab_control();
        m_manager->focus_default_button();
        m_manager->notify_accessible(get_item_at(index), EVENT_OBJECT_SHOW);
        // "tabselect" carries the new index and the previous one, which is -1 when no page was
        // current.
        m_manager->send_notify(this, L"tabselect", static_cast<uintptr_t>(m_current), old);
    }
    return true;
}

} // namespace Lomar
