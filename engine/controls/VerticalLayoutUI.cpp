/*
 * Gives the vertical layout its type name and answers "VerticalLayout" queries, passing other
 * names to CContainerUI's query_interface.
 */
#include "controls/VerticalLayoutUI.h"

#include "core/UIText.h"

namespace Lomar {

const wchar_t* CVerticalLayoutUI::get_type_name() const { return L"VerticalLayoutUI"; }

void* CVerticalLayoutUI::query_interface(const wchar_t* name)
{
    if (equals_no_case(name, L"VerticalLayout")) return static_cast<CVerticalLayoutUI*>(this);
    return CContainerUI::query_interface(name);
}

} // namespace Lomar
