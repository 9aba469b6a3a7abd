// CControlUI: the base of every skin element: properties, attributes, layout requests,
// layered painting and default event handling.
#pragma once

#include <windows.h>

#include <cstdint>

#include "controls/HookList.h"
#include "controls/UIEvent.h"
#include "core/UIRect.h"
#include "core/UIString.h"
#include "core/UIStringMap.h"

namespace Lomar {

// Only declared here: the header uses the manager through pointers alone, so it needs no full
// definition.
class CPaintManagerUI;
struct UINotify;

// Four doubles, one per edge, each zero by default. A control keeps one in m_float_ratios and
// passes it by value through get_float_ratios and set_float_ratios.
struct UIFloatRatios
{
    double left = 0, top = 0, right = 0, bottom = 0;
};

// Bits of float_align.
enum
{
    // Each value is a distinct single bit, so several combine with bitwise OR into the uint32_t
    // that set_float_align takes. For example, FLOATALIGN_RIGHT | FLOATALIGN_BOTTOM gives 0xA.
    FLOATALIGN_CENTER = 0x1,
    FLOATALIGN_RIGHT = 0x2,
    FLOATALIGN_VCENTER = 0x4,
    FLOATALIGN_BOTTOM = 0x8,
};

// Declared ahead of the class so that FindControlProc can name CControlUI in its signature before
// the class body appears.
class CControlUI;
using FindControlProc = CControlUI* (*)(CControlUI* control, void* data);

// Nearly every member is virtual so that derived controls can replace it. The colour, border,
// image and custom-attribute helpers are non-virtual and work directly on the protected fields.
// The public hook lists let outside code attach callbacks for init, destroy, size, event and
// notify payloads without subclassing.
class CControlUI
{
public:
    CControlUI();
    // Virtual, so deleting a derived control through a CControlUI pointer also runs the derived
    // destructor.
    virtual ~CControlUI();

    virtual CUIString get_name() const;
    virtual void set_name(const wchar_t* name);
    virtual const wchar_t* get_type_name() const;
    // Hands back an untyped pointer chosen by a wide-string name; the caller must cast it to the
    // type that name stands for.
    virtual void* query_interface(const wchar_t* name);

    virtual uint32_t get_control_flags() const;
    virtual void set_control_flags(uint32_t flags);
    virtual uint32_t get_stored_flags() const;

    virtual bool activate();

    virtual CPaintManagerUI* get_manager() const;
    // init defaults to true, so a call that gives only a manager and a parent takes the init path.
    virtual void set_manager(CPaintManagerUI* manager, CControlUI* parent, bool init = true);
    virtual CControlUI* get_parent() const;

    virtual CUIString get_text() const;
    virtual void set_text(const wchar_t* text);
    virtual bool is_resource_text() const;
    virtual void set_resource_text(bool b);

    virtual bool is_drag_enabled() const;
    virtual void set_drag_enabled(bool b);
    virtual bool is_drop_enabled() const;
    virtual void set_drop_enabled(bool b);
    virtual bool is_rich_event() const;
    virtual void set_rich_event(bool b);

    virtual CUIRect get_relative_pos() const;
    virtual CUIRect get_client_pos() const;
    virtual const CUIRect& get_pos() const;
    // The rectangle is taken by value, and invalidate defaults to true. A caller must pass false
    // explicitly to reposition without requesting a repaint.
    virtual void set_pos(CUIRect rect, bool invalidate = true);
    virtual void move(int dx, int dy, bool invalidate = true);

    virtual int get_width() const;
    virtual int get_height() const;
    virtual int get_layout_width() const;
    virtual int get_layout_height() const;
    virtual int get_x() const;
    virtual int get_y() const;

    virtual CUIRect get_padding() const;
    virtual void set_padding(CUIRect padding);
    virtual CUISize get_fixed_xy() const;
    virtual void set_fixed_xy(CUISize xy);
    // The position and size a floating control is placed at, in device pixels, its edges scaled.
    CUIRect get_fixed_box() const;
    virtual CUISize get_fixed_size() const;
    virtual int get_fixed_width() const;
    virtual void set_fixed_width(int cx);
    virtual int get_fixed_height() const;
    virtual void set_fixed_height(int cy);

    virtual int get_min_width() const;
    virtual void set_min_width(int cx);
    virtual int get_max_width() const;
    virtual void set_max_width(int cx);
    virtual int get_min_height() const;
    virtual void set_min_height(int cy);
    virtual int get_max_height() const;
    virtual void set_max_height(int cy);

    virtual UIFloatRatios get_float_ratios() const;
    virtual void set_float_ratios(UIFloatRatios ratios);
    virtual void set_float_align(uint32_t bits);
    virtual uint32_t get_float_align() const;

    virtual CUIString get_tooltip() const;
    virtual void set_tooltip(const wchar_t* text);
    virtual void set_tooltip_width(int width);
    virtual int get_tooltip_width() const;

    virtual uint16_t get_cursor() const;
    virtual CUIString get_cursor_name() const;
    virtual void set_cursor(uint16_t id);
    virtual wchar_t get_shortcut() const;
    virtual void set_shortcut(wchar_t ch);
    virtual bool is_menu_used() const;
    virtual void set_menu_used(bool b);

    virtual CUIString get_user_data() const;
    virtual void set_user_data(const wchar_t* text);
    virtual uintptr_t get_tag() const;
    virtual void set_tag(uintptr_t tag);

    virtual bool is_self_visible() const;
    virtual bool is_visible() const;
    virtual void set_visible(bool b = true);
    virtual void set_inherited_visible(bool b = true);
    virtual bool is_enabled() const;
    virtual void set_enabled(bool b = true);
    virtual bool is_mouse_enabled() const;
    virtual void set_mouse_enabled(bool b = true);
    virtual bool is_keyboard_enabled() const;
    virtual void set_keyboard_enabled(bool b = true);
    virtual bool is_focused() const;
    virtual void set_focus();
    virtual bool is_float() const;
    virtual void set_float(bool b = true);

    // The callback receives each candidate control together with the opaque data pointer. Flags is
    // a plain bit mask whose bits are not defined in this header.
    virtual CControlUI* find_control(FindControlProc proc, void* data, uint32_t flags);

    virtual void init();
    virtual void on_init();
    // Two entry points for one UIEvent passed by non-const reference, so either may change the
    // event before the other sees it.
    virtual void dispatch_event(UIEvent& event);
    virtual void handle_event(UIEvent& event);

    virtual void apply_attribute(const wchar_t* name, const wchar_t* value);

    virtual CUISize measure(CUISize available);

    // Paint takes a stop_control and returns bool, so a caller can tell from the result whether
    // painting stopped at that control.
    virtual bool paint(HDC dc, const CUIRect& paint_rect, CControlUI* stop_control);
    virtual bool paint_layers(HDC dc, const CUIRect& paint_rect, CControlUI* stop_control);
    virtual void paint_back_color(HDC dc);
    virtual void paint_back_image(HDC dc);
    virtual void paint_state_image(HDC dc);
    virtual void paint_fore_color(HDC dc);
    virtual void paint_fore_image(HDC dc);
    virtual void paint_text(HDC dc);
    virtual void paint_border(HDC dc);
    virtual void paint_after(HDC dc, const CUIRect& paint_rect);

    // Non-virtual operations.
    void invalidate();
    // Reads m_update_needed, which starts true, so a freshly built control reports that it still
    // needs layout.
    bool is_update_needed() const { return m_update_needed; }
    void request_layout();
    void request_parent_layout();
    void apply_attribute_list(const wchar_t* list);
    // Applies one attribute as apply_attribute does and tells whether the control's class or
    // one of its bases knows the name: false when the name only ended as a custom attribute
    // (no class knows it, or it is a "style" that names no style of the manager).
    bool apply_attribute_checked(const wchar_t* name, const wchar_t* value);

    CUIString get_virtual_wnd() const;
    void set_virtual_wnd(const wchar_t* name);

    // These inline getters return the stored field unchanged; the matching setters are defined
    // elsewhere and are non-virtual.
    uint32_t get_back_color() const { return m_back_color; }
    void set_back_color(uint32_t c);
    uint32_t get_back_color2() const { return m_back_color2; }
    void set_back_color2(uint32_t c);
    uint32_t get_back_color3() const { return m_back_color3; }
    void set_back_color3(uint32_t c);
    uint32_t get_fore_color() const { return m_fore_color; }
    void set_fore_color(uint32_t c);
    uint32_t get_border_color() const { return m_border_color; }
    void set_border_color(uint32_t c);
    uint32_t get_focus_border_color() const { return m_focus_border_color; }
    void set_focus_border_color(uint32_t c);
    bool is_color_hsl() const { return m_color_hsl; }
    void set_color_hsl(bool b);
    int get_border_size() const;
    void set_border_size(int n);
    CUIRect get_border_rect() const;
    void set_border_rect(CUIRect r);
    void set_left_border_size(int n);
    void set_top_border_size(int n);
    void set_right_border_size(int n);
    void set_bottom_border_size(int n);
    int get_border_style() const { return m_border_style; }
    void set_border_style(int style);
    CUISize get_border_round() const;
    void set_border_round(CUISize round);
    // Returns a reference into the control, valid only while the control lives and the string is
    // not reassigned. Copy it before calling set_back_image if the old value is still needed.
    const CUIString& get_back_image() const { return m_back_image; }
    void set_back_image(const wchar_t* image);
    const CUIString& get_fore_image() const { return m_fore_image; }
    void set_fore_image(const wchar_t* image);
    const CUIString& get_gradient() const { return m_gradient; }
    void set_gradient(const wchar_t* gradient);

    bool draw_image(HDC dc, const wchar_t* image, const wchar_t* modify = nullptr);
    uint32_t adjust_color(uint32_t color) const;

    void add_custom_attribute(const wchar_t* name, const wchar_t* value);
    const wchar_t* get_custom_attribute(const wchar_t* name) const;
    void remove_all_custom_attributes();

    // Returns m_paint_rect by reference, so a caller holding it sees later changes to that field.
    const CUIRect& get_paint_rect() const { return m_paint_rect; }

    // What assistive technology calls the control when its text does not say it (image buttons).
    const CUIString& get_accessible_name() const { return m_accessible_name; }
    void set_accessible_name(const wchar_t* name);

    // Public members: any code can register callbacks here. The template argument is the payload
    // type each list carries.
    CHookList<CControlUI> init_hooks;
    CHookList<CControlUI> destroy_hooks;
    CHookList<CControlUI> size_hooks;
    CHookList<UIEvent> event_hooks;
    CHookList<UINotify> notify_hooks;

protected:
    // Three overloads of scale cover a single value, a size and a rectangle. They are protected,
    // so only the class and its subclasses can call them.
    int scale(int value) const;
    CUISize scale(CUISize s) const;
    CUIRect scale(CUIRect r) const;

    // Null until a manager is assigned; code that reaches the manager through this field must
    // allow for a control not yet attached.
    CPaintManagerUI* m_manager = nullptr;
    CControlUI* m_parent = nullptr;
    CUIString m_virtual_wnd;
    CUIString m_name;
    // Starts true, as is_update_needed reports.
    bool m_update_needed = true;
    bool m_menu_used = false;
    CUIRect m_item;
    CUIRect m_padding;
    CUISize m_fixed_xy;
    CUISize m_fixed_size;
    CUISize m_min_size;
    // Defaults to 9999 in each dimension, while m_min_size is default-constructed. A new control
    // therefore has a wide range until limits are set.
    CUISize m_max_size{9999, 9999};
    // Two separate visibility flags, both starting true. One matches set_visible and the other
    // matches set_inherited_visible.
    bool m_visible = true;
    bool m_inherited_visible = true;
    // The enabled, mouse and keyboard flags all start true, so a new control takes input until one
    // is cleared.
    bool m_enabled = true;
    bool m_mouse_enabled = true;
    bool m_keyboard_enabled = true;
    bool m_focused = false;
    bool m_float = false;
    UIFloatRatios m_float_ratios;
    uint32_t m_float_align = 0;
    bool m_in_set_pos = false;
    bool m_rich_event = false;
    bool m_drag_enabled = false;
    bool m_drop_enabled = false;
    bool m_resource_text = false;
    CUIString m_text;
    CUIString m_tooltip;
    CUIString m_accessible_name;
    wchar_t m_shortcut = 0;
    CUIString m_user_data;
    uintptr_t m_tag = 0;
    CUIString m_gradient;
    // Colour fields hold 32-bit values that all start at 0. The m_color_hsl flag, false by
    // default, sits beside them for adjust_color to consult.
    uint32_t m_back_color = 0;
    uint32_t m_back_color2 = 0;
    uint32_t m_back_color3 = 0;
    uint32_t m_fore_color = 0;
    CUIString m_back_image;
    CUIString m_fore_image;
    uint32_t m_border_color = 0;
    uint32_t m_focus_border_color = 0;
    bool m_color_hsl = false;
    int m_border_size = 0;
    int m_border_style = 0;
    // Starts at 300; it is the only non-zero integer default among the fields.
    int m_tooltip_width = 300;
    uint16_t m_cursor = 0;
    CUISize m_border_round;
    CUIRect m_paint_rect;
    CUIRect m_border_rect;
    // Mutable so that the const get_custom_attribute can still use the map.
    mutable CUIStringMap m_custom_attributes;  // name -> heap CUIString
    uint32_t m_stored_flags = 0;
    // Set by the base's apply_attribute when a name reaches the custom attributes because no
    // class knows it; a class that applies a name and also passes it on clears it again.
    bool m_attribute_unknown = false;
};

} // namespace Lomar
