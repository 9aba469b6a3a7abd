// CContainerUI: an ordered list of owned children, placed, painted and hit-tested through it.
#pragma once

#include "controls/ControlUI.h"
#include "core/UIPtrArray.h"

namespace Lomar {

class CScrollBarUI;

class IContainerUI
{
public:
    virtual CControlUI* get_item_at(int index) const = 0;
    virtual int get_item_index(CControlUI* control) const = 0;
    virtual bool set_item_index(CControlUI* control, int index) = 0;
    virtual int get_count() const = 0;
    virtual bool add(CControlUI* control) = 0;
    virtual bool add_at(CControlUI* control, int index) = 0;
    virtual bool remove(CControlUI* control) = 0;
    virtual bool remove_at(int index) = 0;
    virtual void remove_all() = 0;
};

class CContainerUI : public CControlUI, public IContainerUI
{
public:
    CContainerUI();
    ~CContainerUI() override;

    const wchar_t* get_type_name() const override;
    void* query_interface(const wchar_t* name) override;

    CControlUI* get_item_at(int index) const override;
    int get_item_index(CControlUI* control) const override;
    bool set_item_index(CControlUI* control, int index) override;
    int get_count() const override;
    bool add(CControlUI* control) override;
    bool add_at(CControlUI* control, int index) override;
    bool remove(CControlUI* control) override;
    bool remove_at(int index) override;
    void remove_all() override;

    void set_manager(CPaintManagerUI* manager, CControlUI* parent, bool init = true) override;
    CUIRect get_client_pos() const override;
    void set_pos(CUIRect rect, bool invalidate = true) override;
    void move(int dx, int dy, bool invalidate = true) override;
    void set_visible(bool b = true) override;
    void set_inherited_visible(bool b = true) override;
    void set_enabled(bool b = true) override;
    void set_mouse_enabled(bool b = true) override;
    CControlUI* find_control(FindControlProc proc, void* data, uint32_t flags) override;
    void handle_event(UIEvent& event) override;
    void apply_attribute(const wchar_t* name, const wchar_t* value) override;
    bool paint_layers(HDC dc, const CUIRect& paint_rect, CControlUI* stop_control) override;

    virtual CUIRect get_inset() const;
    virtual void set_inset(CUIRect inset);
    virtual int get_child_padding() const;
    virtual void set_child_padding(int padding);
    virtual int get_child_align() const;
    virtual void set_child_align(int align);
    virtual int get_child_valign() const;
    virtual void set_child_valign(int valign);
    virtual bool is_auto_destroy() const;
    virtual void set_auto_destroy(bool b);
    virtual bool is_delayed_destroy() const;
    virtual void set_delayed_destroy(bool b);
    virtual bool is_mouse_child_enabled() const;
    virtual void set_mouse_child_enabled(bool b = true);
    virtual int find_selectable(int index, bool forward = true) const;
    // Scrolling (engine/controls/ContainerScroll.cpp). Positions and ranges are (horizontal,
    // vertical) in pixels; an axis without a visible scroll bar stays at 0. Moving the position
    // moves the children, repaints and, with notify, sends "scroll" (wparam the vertical,
    // lparam the horizontal position).
    virtual CUISize get_scroll_pos() const;
    virtual CUISize get_scroll_range() const;
    virtual void set_scroll_pos(CUISize pos, bool notify = true);
    virtual void set_scroll_step_size(int size);
    virtual int get_scroll_step_size() const;
    virtual void line_up();
    virtual void line_down();
    virtual void page_up();
    virtual void page_down();
    virtual void home_up();
    virtual void end_down();
    virtual void line_left();
    virtual void line_right();
    virtual void page_left();
    virtual void page_right();
    virtual void home_left();
    virtual void end_right();
    virtual void enable_scroll_bar(bool vertical = true, bool horizontal = false);
    virtual CScrollBarUI* get_vertical_scroll_bar() const;
    virtual CScrollBarUI* get_horizontal_scroll_bar() const;
    virtual void set_float_pos(int index);
    // Called at the end of every layout with the content rectangle (the bars' room already
    // taken off) and the size the children need: shows a bar where they do not fit, hides it
    // where they do, sets ranges and places the bars. When that changes the room left for the
    // children, or moves a position, the container is laid out once more.
    virtual void process_scroll_bar(CUIRect rect, int cx_needed, int cy_needed);

protected:
    // The content rectangle: item deflated by the inset, less the room of the visible bars.
    CUIRect content_rect() const;
    // The line step of an axis: "scrollstepsize", else 8 pixels (plus the default font's
    // height vertically).
    int line_step(bool vertical) const;
    int page_step(bool vertical) const;
    void scroll_by(int dx, int dy);
    void scroll_by_step(int dx, int dy);
    bool is_bar_shown(const CScrollBarUI* bar) const;
    // What adding a child does before it is listed: attach its subtree to the manager, then
    // ask for a layout (or hide the child under a hidden container). False for a null child.
    bool adopt(CControlUI* control);
    // Walks the visible children in order: a float child is placed by set_float_pos (its
    // "pos" relative to the container), every other one is handed to place(index, child).
    template <typename Place> void place_children(Place place)
    {
        for (int i = 0; i < m_items.size(); ++i)
        {
            CControlUI* child = get_item_at(i);
            if (!child->is_visible()) continue;
            if (child->is_float())
                set_float_pos(i);
            else
                place(i, child);
        }
    }
    void delete_or_defer(CControlUI* control);

    CUIPtrArray m_items;
    CUIRect m_inset;
    int m_child_padding = 0;
    int m_child_align = 0;    // 0 left, 1 centre, 2 right
    int m_child_valign = 0;   // 0 top, 4 vertical centre, 8 bottom
    bool m_auto_destroy = true;
    bool m_delayed_destroy = true;
    bool m_mouse_child = true;
    int m_scroll_step = 0;
    CScrollBarUI* m_vertical_scroll_bar = nullptr;     // owned
    CScrollBarUI* m_horizontal_scroll_bar = nullptr;   // owned
    CUIString m_vertical_scroll_bar_style;             // attribute list or style name
    CUIString m_horizontal_scroll_bar_style;
    int m_scroll_relayouts = 0;                        // nested layouts asked for by the bars
};

// Alignment values of child_align / child_valign.
enum
{
    CHILDALIGN_LEFT = 0,
    CHILDALIGN_CENTER = 1,
    CHILDALIGN_RIGHT = 2,
    CHILDVALIGN_TOP = 0,
    CHILDVALIGN_VCENTER = 4,
    CHILDVALIGN_BOTTOM = 8,
};

} // namespace Lomar
