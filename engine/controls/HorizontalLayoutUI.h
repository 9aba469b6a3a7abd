// CHorizontalLayoutUI: places its children from left to right (skin element "HorizontalLayout").
#pragma once

#include "controls/LinearLayoutUI.h"

namespace Lomar {

class CHorizontalLayoutUI : public CLinearLayoutUI
{
public:
    CHorizontalLayoutUI() : CLinearLayoutUI(Axis::horizontal) {}

    const wchar_t* get_type_name() const override;
    void* query_interface(const wchar_t* name) override;
};

} // namespace Lomar
