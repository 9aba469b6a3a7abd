// The accessible view of a control tree.
#include "controls/AccessibleInfo.h"

#include "controls/ButtonUI.h"
#include "controls/ControlUI.h"
#include "controls/OptionUI.h"
#include "controls/ProgressUI.h"
#include "controls/TabLayoutUI.h"
#include "window/PaintManagerUI.h"

namespace Lomar {

namespace {

// A control counts as a page only when its parent is a tab layout and it is that layout's current
// item; the other pages of the same layout get no page role.
bool is_shown_page(CControlUI* control)
{
    CControlUI* parent = control->get_parent();
    if (!parent) return false;
    auto* tabs = static_cast<CTabLayoutUI*>(parent->query_interface(L"TabLayout"));
    return tabs && tabs->get_item_at(tabs->get_cur_sel()) == control;
}

// Returning null tells find_control to keep walking, so every control the walk reaches is tested
// and those with a role are appended in visit order.
CControlUI* collect_proc(CControlUI* control, void* data)
{
    if (accessible_role(control) != AccessibleRole::none)
        static_cast<std::vector<CControlUI*>*>(data)->push_back(control);
    return nullptr;   // visit every control
}

struct KeyButtonSearch
{
    bool cancel;
};

// Returning the control ends the search at it; null moves on. Controls that also answer "Option"
// are skipped, so only plain buttons can be found as the default or cancel button.
CControlUI* key_button_proc(CControlUI* control, void* data)
{
    auto* button = static_cast<CButtonUI*>(control->query_interface(L"Button"));
    if (!button || control->query_interface(L"Option")) return nullptr;
    const bool cancel = static_cast<KeyButtonSearch*>(data)->cancel;
    return (cancel ? button->is_cancel() : button->is_default()) ? control : nullptr;
}

} // namespace

// The tests run in this order, so a progress bar or option is classified before the plain button
// test, and a control that matches none of the interfaces may still be a page.
AccessibleRole accessible_role(CControlUI* control)
{
    if (!control) return AccessibleRole::none;
    if (control->query_interface(L"Progress")) return AccessibleRole::progress_bar;
    if (auto* option = static_cast<COptionUI*>(control->query_interface(L"Option")))
        return option->get_group().is_empty() ? AccessibleRole::check_box : AccessibleRole::radio_button;
    if (control->query_interface(L"Button")) return AccessibleRole::push_button;
    // A Label or Text control whose accessible name is empty gets the none role and is left out of
    // collect_accessible.
    if (control->query_interface(L"Label") || control->query_interface(L"Text"))
        return accessible_name(control).is_empty() ? AccessibleRole::none : AccessibleRole::static_text;
    if (is_shown_page(control)) return AccessibleRole::page;
    return AccessibleRole::none;
}

CUIString accessible_name(CControlUI* control)
{
    if (!control) return CUIString();
    if (!control->get_accessible_name().is_empty()) return control->get_accessible_name();
    if (control->query_interface(L"Label")) return control->get_text();
    return CUIString();
}

// Example: min 0, max 200, value 50 gives span 200, done 50 and 50*100/200 = "25%". The long long
// math keeps done*100 from overflowing, and a range whose max is not above min returns empty
// before the division.
CUIString accessible_value(CControlUI* control)
{
    auto* progress = control ? static_cast<CProgressUI*>(control->query_interface(L"Progress")) : nullptr;
    CUIString value;
    if (!progress || progress->get_max() <= progress->get_min()) return value;
    const long long span = static_cast<long long>(progress->get_max()) - progress->get_min();
    const long long done = static_cast<long long>(progress->get_value()) - progress->get_min();
    value.format(L"%d%%", static_cast<int>(done * 100 / span));
    return value;
}

uint32_t accessible_state(CControlUI* control)
{
    if (!control) return 0;
    uint32_t state = 0;
    if (!control->is_enabled()) state |= ACCSTATE_UNAVAILABLE;
    if (!control->is_visible()) state |= ACCSTATE_INVISIBLE;
    CPaintManagerUI* manager = control->get_manager();
    if (manager && manager->get_focus() == control) state |= ACCSTATE_FOCUSED;
    // Focusable needs all three: the tab stop flag, enabled and visible.
    if ((control->get_control_flags() & UIFLAG_TABSTOP) && control->is_enabled() && control->is_visible())
        state |= ACCSTATE_FOCUSABLE;
    if (auto* option = static_cast<COptionUI*>(control->query_interface(L"Option")))
    {
        if (option->is_selected()) state |= ACCSTATE_CHECKED;
    }
    else if (auto* button = static_cast<CButtonUI*>(control->query_interface(L"Button")))
    {
        if (button->is_default()) state |= ACCSTATE_DEFAULT;
    }
    return state;
}

CUIString accessible_default_action(CControlUI* control)
{
    switch (accessible_role(control))
    {
    case AccessibleRole::push_button:
        return CUIString(L"按下");
    case AccessibleRole::check_box:
    case AccessibleRole::radio_button:
        // The action names the toggle the user would perform, so it flips with the checked bit.
        return CUIString((accessible_state(control) & ACCSTATE_CHECKED) ? L"取消选中" : L"选中");
    default:
        return CUIString();
    }
}

void collect_accessible(CControlUI* root, std::vector<CControlUI*>& out)
{
    // The list is cleared first, so a null root leaves it empty.
    out.clear();
    if (root) root->find_control(collect_proc, &out, UIFIND_VISIBLE | UIFIND_ME_FIRST);
}

CButtonUI* find_key_button(CControlUI* root, bool cancel)
{
    if (!root) return nullptr;
    KeyButtonSearch search{cancel};
    return static_cast<CButtonUI*>(root->find_control(key_button_proc, &search, UIFIND_VISIBLE | UIFIND_ME_FIRST));
}

} // namespace Lomar
