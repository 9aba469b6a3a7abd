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
    CControlUI* find_control(FindControlProc proc, void* data, uint32_t flags) override;
    void handle_event(UIEvent& event) override;
    void apply_attribute(const wchar_t* name, const wchar_t* value) override;
    void paint_after(HDC dc, const CUIRect& paint_rect) override;

    // The strip that resizes the layout when dragged: along its bottom (vertical) or right
    // (horizontal) edge for a positive separator size, along the opposite edge for a negative
    // one; empty without a separator.
    CUIRect separator_rect() const;

protected:
    explicit CLinearLayoutUI(Axis axis) : m_axis(axis) {}

private:
    // Places the children in rc; returns the size they need (for the scroll bars).
    CUISize lay_out_children(const CUIRect& rc);
    // The length along the main axis the separator drag asks for with the pointer at `mouse`.
    int dragged_length(CUIPoint mouse) const;
    // The separator strip of a layout of the given length, kept at the edge that stays.
    CUIRect separator_for(int length) const;
    void set_length(int length);

    const Axis m_axis;
    int m_sep_size = 0;            // "sepheight" / "sepwidth": separator strip for drag-resizing; 0 = none
    bool m_sep_immediate = false;  // "sepimm": resize while dragging, not on release
    bool m_dragging = false;       // the left button went down on the separator and is held
    CUIPoint m_drag_origin;        // pointer where the drag started
    int m_drag_start_length = 0;   // the layout's length then
    CUIRect m_ghost;               // where the separator would go (drawn until release)
};

} // namespace Lomar
