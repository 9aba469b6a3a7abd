/*
 * Gives the horizontal layout its type name and answers "HorizontalLayout" to interface queries,
 * deferring other names to CContainerUI.
 */
#include "controls/HorizontalLayoutUI.h"

#include "core/UIText.h"

namespace Lomar {

const wchar_t* CHorizontalLayoutUI::get_type_name() const { return L"HorizontalLayoutUI"; }

void* CHorizontalLayoutUI::query_interface(const wchar_t* name)
{
    if (equals_no_case(name, L"HorizontalLayout")) return static_cast<CHorizontalLayoutUI*>(this);
    return CContainerUI::query_interface(name);
}

} // namespace Lomar
