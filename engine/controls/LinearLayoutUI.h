// CLinearLayoutUI: the one algorithm behind CVerticalLayoutUI and CHorizontalLayoutUI. The
// children are placed one after another along the main axis (down or across), the adjustable
// ones sharing the space the others leave, and each is sized and aligned on the cross axis.
#pragma once

#include "controls/ContainerUI.h"

namespace Lomar {

class CLinearLayoutUI : public CContainerUI
{
public:
    enum class Axis
    {
        vertical,     // main axis top to bottom; children aligned by child_align
        horizontal,   // main axis left to right; children aligned by child_valign
    };

    uint32_t get_control_flags() const override;
    void set_pos(CUIRect rect, bool invalidate = true) override;
    void apply_attribute(const wchar_t* name, const wchar_t* value) override;

protected:
    explicit CLinearLayoutUI(Axis axis) : m_axis(axis) {}

private:
    // Places the children in rc; returns the size they need (for the scroll bars).
    CUISize lay_out_children(const CUIRect& rc);

    const Axis m_axis;
    int m_sep_size = 0;            // "sepheight" / "sepwidth": separator strip for drag-resizing; 0 = none
    bool m_sep_immediate = false;  // "sepimm": accepted; this engine has no separator dragging
};

} // namespace Lomar
