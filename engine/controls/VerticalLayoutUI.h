// CVerticalLayoutUI: stacks its children from top to bottom (skin element "VerticalLayout").
#pragma once

#include "controls/LinearLayoutUI.h"

namespace Lomar {

class CVerticalLayoutUI : public CLinearLayoutUI
{
public:
    CVerticalLayoutUI() : CLinearLayoutUI(Axis::vertical) {}

    const wchar_t* get_type_name() const override;
    void* query_interface(const wchar_t* name) override;
};

} // namespace Lomar
