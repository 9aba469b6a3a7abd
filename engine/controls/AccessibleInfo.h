// What assistive technology is told about the controls of a skinned window: which controls it
// sees, in which order, and each one's role, name, value, states and default action. Read from
// the control tree alone, so the accessible object of the window stays a thin translation.
#pragma once

#include <cstdint>
#include <vector>

#include "core/UIString.h"

namespace Lomar {

class CControlUI;
class CButtonUI;

enum class AccessibleRole
{
    none,          // layouts, spacers, labels without text: nothing a user perceives
    push_button,
    check_box,     // an option outside any group
    radio_button,  // an option in a group
    static_text,   // labels and texts
    progress_bar,
    page,          // the page a tab layout shows
};

// Bits of accessible_state.
enum
{
    ACCSTATE_UNAVAILABLE = 0x01,  // disabled
    ACCSTATE_FOCUSED = 0x02,      // the window's focused control
    ACCSTATE_FOCUSABLE = 0x04,    // a tab stop that can take the focus
    ACCSTATE_INVISIBLE = 0x08,    // not shown
    ACCSTATE_CHECKED = 0x10,      // a selected option
    ACCSTATE_DEFAULT = 0x20,      // the button Enter presses
};

AccessibleRole accessible_role(CControlUI* control);
// The skin's "accessiblename" when set, else the control's text; a page has only the former.
CUIString accessible_name(CControlUI* control);
// "N%" for a progress bar, empty for the others.
CUIString accessible_value(CControlUI* control);
uint32_t accessible_state(CControlUI* control);
// "按下" for a button, "选中"/"取消选中" for an option; empty when there is none.
CUIString accessible_default_action(CControlUI* control);

// The visible controls with a role, in tree order (a page before what it holds). The child id
// of a control is its position in this list plus one.
void collect_accessible(CControlUI* root, std::vector<CControlUI*>& out);

// The first visible button marked default (or cancel) under root, in tree order; null when none.
CButtonUI* find_key_button(CControlUI* root, bool cancel);

} // namespace Lomar
