// CScrollBarUI: a vertical or horizontal scroll bar (skin element "ScrollBar"; containers make
// theirs from "vscrollbar" and "hscrollbar"). Two arrow buttons at the ends and a track between
// them, in which the thumb's length shows how much of the content is in view and its place how
// far the content is scrolled. Clicking an arrow moves by a line, clicking the track by a page
// (both repeat while held), dragging the thumb follows the pointer.
//
// Drawing, part by part: the whole bar shows "bk...image" for its state, each arrow its
// "button1..."/"button2..." image, the thumb its "thumb..." image and over it the "rail..." image
// (a grip mark); states are normal, hot, pushed and disabled, a missing state image falls back
// to the normal one. A bar with no thumb image is a plain bar: it draws a light track, grey
// arrow buttons with a dark triangle and a grey thumb that darkens when hot and when pushed.
#pragma once

#include "controls/ControlUI.h"

namespace Lomar {

class CContainerUI;

class CScrollBarUI : public CControlUI
{
public:
    enum
    {
        kDefaultSize = 16,     // width of a vertical bar, height of a horizontal one
        kMinThumb = 10,        // the thumb is never shorter (nor shorter than the bar is wide)
        kRepeatDelay = 400,    // ms before a held arrow or track starts repeating
        kRepeatInterval = 50,  // ms between repeats
    };

    // The parts a point can fall on.
    enum Part
    {
        PART_NONE,
        PART_BUTTON1,       // up or left arrow
        PART_BUTTON2,       // down or right arrow
        PART_TRACK_BEFORE,  // track between the first arrow and the thumb
        PART_TRACK_AFTER,   // track between the thumb and the second arrow
        PART_THUMB,
    };

    CScrollBarUI();
    ~CScrollBarUI() override;

    const wchar_t* get_type_name() const override;
    void* query_interface(const wchar_t* name) override;
    uint32_t get_control_flags() const override;
    void set_pos(CUIRect rect, bool invalidate = true) override;
    void set_enabled(bool b = true) override;
    void handle_event(UIEvent& event) override;
    void apply_attribute(const wchar_t* name, const wchar_t* value) override;
    void paint_back_image(HDC dc) override;
    void paint_state_image(HDC dc) override;

    CContainerUI* get_owner() const { return m_owner; }
    void set_owner(CContainerUI* owner) { m_owner = owner; }
    bool is_horizontal() const { return m_horizontal; }
    void set_horizontal(bool b);
    int get_scroll_range() const { return m_range; }
    void set_scroll_range(int range);   // also clamps the position
    int get_scroll_pos() const { return m_pos; }
    void set_scroll_pos(int pos);       // clamped to 0..range; tells nobody
    int get_line_size() const;
    void set_line_size(int size);
    // The length of content in view, which sets the thumb's share of the track; 0 = the track.
    void set_page_size(int size);
    int get_page_size() const { return m_page; }
    bool is_button1_shown() const { return m_show_button1; }
    bool is_button2_shown() const { return m_show_button2; }
    // Shows or hides the bar without asking for a layout: its owner decides while laying out.
    void set_shown(bool b) { m_visible = b; }

    CUIRect get_button1_rect() const { return m_button1; }
    CUIRect get_button2_rect() const { return m_button2; }
    CUIRect get_thumb_rect() const { return m_thumb; }
    Part part_at(CUIPoint point) const;

private:
    void place_parts();
    // Moves to pos: through the owner (which moves its content and tells its listeners), or
    // alone with a "scroll" notification when the bar stands by itself.
    void scroll_to(int pos);
    // One step of the held part: a line for an arrow, a page towards the pointer for the track.
    void step_held_part(CUIPoint mouse);
    void stop_holding();
    int track_length() const;
    // Draws image into rect; false when there is no such image.
    bool draw_part(HDC dc, const CUIRect& rect, const CUIString& image);
    const CUIString& state_image(const CUIString images[4], Part part) const;
    uint32_t part_state(Part part) const;   // UISTATE_HOT / UISTATE_PUSHED / UISTATE_DISABLED bits
    void paint_plain_button(HDC dc, const CUIRect& rect, Part part);

    CContainerUI* m_owner = nullptr;
    bool m_horizontal = false;
    int m_range = 0;
    int m_pos = 0;
    int m_line_size = 8;
    int m_page = 0;
    bool m_show_button1 = true;
    bool m_show_button2 = true;
    CUIRect m_button1, m_button2, m_thumb;   // placed by set_pos; empty when not shown
    Part m_hot = PART_NONE;                  // under the pointer
    Part m_held = PART_NONE;                 // pressed and not yet released
    bool m_repeating = false;                // the repeat timer has passed its first delay
    CUIPoint m_drag_origin;                  // pointer where the thumb was taken
    int m_drag_pos = 0;                      // position when the thumb was taken
    // Images by part and state: normal, hot, pushed, disabled.
    CUIString m_bk_images[4];
    CUIString m_button1_images[4];
    CUIString m_button2_images[4];
    CUIString m_thumb_images[4];
    CUIString m_rail_images[4];
};

} // namespace Lomar
