// CPaintManagerUI: the per-window engine object: control tree, name and group tables,
// layout and paint cycle (off-screen or layered), timers, notifications and input.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "controls/HookList.h"
#include "controls/UIEvent.h"
#include "core/DpiScale.h"
#include "core/UIPtrArray.h"
#include "core/UIRect.h"
#include "core/UIString.h"
#include "core/UIStringMap.h"
#include "render/DrawSpecTable.h"
#include "render/ImageDrawSpec.h"
#include "render/RenderHost.h"
#include "render/TextCache.h"
#include "resources/WindowResourceCache.h"
#include "window/NotifyInterfaces.h"
#include "window/TooltipWindow.h"
#include "window/UINotify.h"

namespace Lomar {

class CAccessibleWindow;
class CControlUI;
class CShadowUI;

// One control timer; the record stays after kill_timer so that a restart reuses its Win32 id.
struct TimerRecord
{
    CControlUI* control = nullptr;
    UINT_PTR id = 0;         // the control's own id
    HWND window = nullptr;
    UINT_PTR win32_id = 0;   // the id handed to SetTimer
    bool killed = false;
};

enum { WM_UI_ASYNC = WM_APP + 1 };   // delayed cleanup and queued notifications

// Marks one window message being handled on this thread; window procedures hold one while
// they run. Messages dispatched by a modal loop that a handler started nest inside it. Removed
// controls are deleted only by a message handled at the outermost level, so no handler still
// on the stack can return into a freed control.
class CDispatchScope
{
public:
    CDispatchScope();
    ~CDispatchScope();
    CDispatchScope(const CDispatchScope&) = delete;
    CDispatchScope& operator=(const CDispatchScope&) = delete;
    // How many messages are being handled on this thread, the calling one included.
    static int depth();
};

// The manager is the render host of its window: the renderer asks it for images, fonts and texts.
class CPaintManagerUI : public IRenderHost
{
public:
    CPaintManagerUI();
    virtual ~CPaintManagerUI();
    CPaintManagerUI(const CPaintManagerUI&) = delete;
    CPaintManagerUI& operator=(const CPaintManagerUI&) = delete;

    // Window and tree.
    void init(HWND window, const wchar_t* name = nullptr);
    bool attach_root(CControlUI* root);
    bool init_controls(CControlUI* control, CControlUI* parent = nullptr);
    CControlUI* get_root() const { return m_root; }
    HWND get_window() const { return m_window; }
    HDC get_paint_dc() const { return m_paint_dc; }
    const CUIString& get_name() const { return m_name; }
    CControlUI* get_focus() const { return m_focus; }
    CControlUI* get_hover() const { return m_hover; }
    CControlUI* get_capture() const { return m_capture; }
    CUIPoint get_last_mouse() const { return m_last_mouse; }
    void forget_control(CControlUI* control);
    // The window is being closed: the hovered control gets its mouse-leave and the control that
    // holds the mouse lets go without a click, whatever the window then decides about closing.
    void release_mouse();
    void add_delayed_cleanup(CControlUI* control);
    int delayed_cleanup_count() const { return m_delayed_cleanup.size(); }
    // The outermost message handling of this thread ended: deletions that were put off go now.
    static void resume_delayed_cleanup();

    // Lookups.
    CControlUI* find_control_by_name(const wchar_t* name) const;
    CControlUI* find_control_at(CUIPoint point) const;
    CUIPtrArray* find_controls_by_class(const wchar_t* class_name, CControlUI* root = nullptr);
    CUIPtrArray* get_option_group(const wchar_t* name);
    bool add_option_group(const wchar_t* name, CControlUI* option);
    void remove_option_group(const wchar_t* name, CControlUI* option);
    void remove_all_option_groups();

    // Listeners and lists.
    bool add_notifier(INotifyUI* notifier);
    bool remove_notifier(INotifyUI* notifier);
    bool add_pre_message_filter(IMessageFilterUI* filter);
    bool remove_pre_message_filter(IMessageFilterUI* filter);
    bool add_message_filter(IMessageFilterUI* filter);
    bool remove_message_filter(IMessageFilterUI* filter);
    bool add_translate_accelerator(ITranslateAccelerator* translator);
    bool remove_translate_accelerator(ITranslateAccelerator* translator);
    bool add_post_paint(CControlUI* control);
    bool remove_post_paint(CControlUI* control);
    bool add_native_window(CControlUI* control, HWND window);
    bool remove_native_window(HWND window);

    // Repaint and layout.
    void invalidate(CUIRect rect);
    void invalidate_all();
    void need_update() { m_update_needed = true; }
    bool is_update_needed() const { return m_update_needed; }
    void set_is_painting(bool b) { m_is_painting = b; }
    bool is_painting() const { return m_is_painting; }
    const CUIRect& get_layered_update() const { return m_layered_update; }

    // Frames shown so far, each the answer to one WM_PAINT: pushed to a layered window or
    // copied to the window. A layered window pushes only the part that was repainted, and the
    // whole frame after a layout, a resize, a new off-screen bitmap or a show.
    uint32_t get_frame_count() const { return m_frame_count; }
    const CUIRect& get_last_frame_rect() const { return m_last_frame_rect; }
    // Fired after every frame shown, with the part of the window it updated.
    CHookList<CUIRect> frame_hooks;
    // The frame as last painted: bottom-up 32-bit rows of get_frame_size(), with the alpha a
    // layered window shows (repaired after GDI); null before the first paint.
    const uint32_t* get_frame_bits() const { return m_offscreen_bits; }
    CUISize get_frame_size() const;

    // Timers. A window has at most kTimerIds of them (running or killed); false beyond.
    enum { kTimerIds = 240 };
    bool set_timer(CControlUI* control, UINT_PTR id, UINT elapse_ms);
    bool kill_timer(CControlUI* control, UINT_PTR id);
    void kill_timers_of(CControlUI* control);
    void remove_all_timers();
    int timer_count() const { return m_timers.size(); }
    const TimerRecord* timer_at(int i) const { return static_cast<const TimerRecord*>(m_timers.get_at(i)); }

    // Notifications.
    void send_notify(CControlUI* control, const wchar_t* name, uintptr_t wparam = 0, intptr_t lparam = 0,
                     bool async = false);
    void send_notify(UINotify& msg, bool async = false);
    void set_virtual_wnd_used(bool b = true) { m_virtual_wnd_used = b; }
    bool is_virtual_wnd_used() const { return m_virtual_wnd_used; }

    // Window settings.
    void set_initial_size(int cx, int cy);
    CUISize get_initial_size() const { return m_initial_size; }
    void set_sizebox(CUIRect rect) { m_sizebox = rect; }
    CUIRect get_sizebox() const;
    void set_caption_rect(CUIRect rect) { m_caption = rect; }
    CUIRect get_caption_rect() const;
    void set_round_corner(int cx, int cy) { m_round_corner = CUISize(cx, cy); }
    CUISize get_round_corner() const;
    void set_min_info(int cx, int cy) { m_min_info = CUISize(cx, cy); }
    CUISize get_min_info() const;
    void set_max_info(int cx, int cy) { m_max_info = CUISize(cx, cy); }
    CUISize get_max_info() const;
    void set_show_update_rect(bool b) { m_show_update_rect = b; }
    void set_opacity(uint8_t alpha);
    uint8_t get_opacity() const { return m_opacity; }
    void set_layered(bool b);
    bool is_layered() const override { return m_layered; }
    void set_layered_opacity(uint8_t alpha);
    void set_layered_image(const wchar_t* image);
    const CUIString& get_layered_image() const { return m_layered_image; }
    void set_no_activate(bool b) { m_no_activate = b; }
    bool is_no_activate() const { return m_no_activate; }
    void set_use_gdiplus_text(bool b) { m_use_gdiplus_text = b; }
    bool is_use_gdiplus_text() const override { return m_use_gdiplus_text; }
    void set_text_rendering_hint(int n) { m_text_rendering_hint = n; }
    int get_text_rendering_hint() const override { return m_text_rendering_hint; }
    void set_hover_time(int ms) { m_hover_time = ms; }
    int get_hover_time() const { return m_hover_time; }
    // Scales the window to `dpi` and resizes it by the change of scale.
    void set_scale_dpi(int dpi);
    // WM_DPICHANGED: the new scale, fonts and images for it, and the suggested window rectangle.
    // The tree, its pages, states and values are kept; only sizes change.
    void handle_dpi_changed(int dpi, const RECT* suggested);
    int get_scale_percent() const { return m_scale_percent; }
    int scale(int value) const { return dpi::scale(value, m_scale_percent); }
    void add_window_custom_attribute(const wchar_t* name, const wchar_t* value);
    const wchar_t* get_window_custom_attribute(const wchar_t* name) const;
    void remove_all_window_custom_attributes();

    // Draw specs (parsed image strings) of this window.
    const ImageDrawSpec* get_draw_spec(const wchar_t* draw, const wchar_t* modify) override;
    void remove_all_draw_specs()
    {
        m_draw_specs.remove_all();
        m_text_cache.clear();
    }
    CTextCache& text_cache() override { return m_text_cache; }

    // Images, fonts and default colours of this window.
    const ImageRecord* get_image_ex(const wchar_t* name, const wchar_t* type, uint32_t mask, bool adjust = false,
                                    HINSTANCE module = nullptr);
    // The bitmap the renderer draws for an image name (loaded on first use); false when missing.
    bool lookup_image(const wchar_t* name, const wchar_t* type, uint32_t mask, HINSTANCE module,
                      ImageView& out) override;
    const ImageRecord* add_image(const wchar_t* name, const wchar_t* type, uint32_t mask, bool adjust = false,
                                 bool shared = false, HINSTANCE module = nullptr);
    HFONT add_font(int id, const wchar_t* face, int size, bool bold, bool underline, bool italic, bool shared = false);
    void set_default_font(const wchar_t* face, int size, bool bold, bool underline, bool italic, bool shared = false);
    void import_font_file(const wchar_t* name);
    HFONT get_font(int id) override;
    int get_font_height(int id);
    uint32_t get_default_font_color() const { return m_resources.default_font_color(); }
    void set_default_font_color(uint32_t c) { m_resources.set_default_font_color(c, false); }
    uint32_t get_default_disabled_color() const { return m_resources.default_disabled_color(); }
    void set_default_disabled_color(uint32_t c) { m_resources.set_default_disabled_color(c, false); }
    uint32_t get_default_link_font_color() const { return m_resources.default_link_font_color(); }
    void set_default_link_font_color(uint32_t c) { m_resources.set_default_link_font_color(c, false); }
    uint32_t get_default_link_hover_font_color() const { return m_resources.default_link_hover_font_color(); }
    void set_default_link_hover_font_color(uint32_t c) { m_resources.set_default_link_hover_font_color(c, false); }
    uint32_t get_default_selected_back_color() const { return m_resources.default_selected_bk_color(); }
    void set_default_selected_back_color(uint32_t c) { m_resources.set_default_selected_bk_color(c, false); }
    CWindowResourceCache& resources() { return m_resources; }
    // The skin's "shadow..." window attributes; false for a name that is not one of them.
    bool apply_shadow_attribute(const wchar_t* name, const wchar_t* value);

    // Styles and default attribute lists (skin builder).
    void add_style(const wchar_t* name, const wchar_t* list, bool shared = false);
    const wchar_t* get_style(const wchar_t* name) const;
    void remove_all_styles(bool shared = false);
    void add_default_attribute_list(const wchar_t* class_name, const wchar_t* list, bool shared = false);
    const wchar_t* get_default_attribute_list(const wchar_t* class_name) const;
    void remove_all_default_attribute_lists(bool shared = false);
    CUIString get_resource_text(const wchar_t* key) const;

    // Input and focus.
    bool message_handler(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result);
    bool pre_message_handler(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result);
    static bool translate_message(const MSG* msg);
    bool translate_accelerator(MSG* msg);
    void set_focus(CControlUI* control);
    bool set_next_tab_control(bool forward = true);
    void set_focus_needed(CControlUI* control);
    static uint16_t get_key_state();

    // Keyboard: Enter presses the default button of what is shown, Esc its cancel button; the
    // focused control carries a mark once the keyboard moved the focus (the mouse hides it).
    // False when there is no such button: the key then goes to the focused control.
    bool press_key_button(bool cancel);
    // The default button of what is shown takes the focus (after the pending layout); false without one.
    bool focus_default_button();
    bool is_focus_mark_shown() const { return m_focus_mark_shown; }
    // The skin's "focusmarkcolor" and "focusmarksize" window attributes; false for other names.
    bool apply_focus_mark_attribute(const wchar_t* name, const wchar_t* value);
    uint32_t get_focus_mark_color() const { return m_focus_mark_color; }
    int get_focus_mark_size() const { return m_focus_mark_size; }

    // Accessibility: WM_GETOBJECT answers the client area's MSAA object; controls report their
    // changes, which reach listeners as WinEvents with the control's child id.
    void notify_accessible(CControlUI* control, DWORD event);
    void set_accessible_dialog(bool b) { m_accessible_dialog = b; }
    bool is_accessible_dialog() const { return m_accessible_dialog; }

    // The window's drop shadow, made on first use.
    CShadowUI& get_shadow();

    static int manager_count();
    static CPaintManagerUI* manager_at(int i);

private:
    bool handle_paint();
    bool handle_get_object(WPARAM wparam, LPARAM lparam, LRESULT& result);
    void release_accessible();
    bool handle_dialog_key(UINT message, WPARAM key);
    void show_focus_mark(bool b);
    void invalidate_focus_mark();
    void paint_focus_mark();
    void handle_async();
    // Calls the sender's hooks and every listener; later ones see a null sender once it dies.
    void deliver_notify(UINotify& msg);
    void handle_timer(WPARAM wparam, LPARAM lparam);
    void handle_mouse_move(WPARAM wparam, LPARAM lparam);
    void deliver(CControlUI* control, int type, WPARAM wparam, LPARAM lparam, CUIPoint mouse,
                 uint16_t key_state, CControlUI* sender = nullptr, wchar_t key = 0);
    // Kill-focus event (sender: the control taking the focus) and "killfocus" to the focused control.
    void drop_focus(CControlUI* next);
    void repair_alpha(const CUIRect& rect);
    void paint_frame(const CUIRect& paint, int width, int height);
    void copy_native_windows(const CUIRect& paint);
    void push_layered_frame(const CUIRect& paint, int width, int height, bool whole);
    void frame_shown(const CUIRect& rect);
    void delete_offscreen();
    void post_async();
    void release_resources();
    bool resolve_layered_functions();

    CUIString m_name;
    HWND m_window = nullptr;
    HDC m_paint_dc = nullptr;
    HDC m_offscreen_dc = nullptr;
    HBITMAP m_offscreen_bitmap = nullptr;
    uint32_t* m_offscreen_bits = nullptr;   // bottom-up rows of the client size
    CTooltipWindow m_tooltip;               // created on the first hover over a control with a tip
    int m_hover_time = 400;
    bool m_no_activate = false;
    bool m_show_update_rect = false;
    CControlUI* m_root = nullptr;
    CControlUI* m_focus = nullptr;
    CControlUI* m_hover = nullptr;
    CControlUI* m_capture = nullptr;
    CControlUI* m_key_pressed = nullptr;
    CUIPoint m_last_mouse{-1, -1};
    CUISize m_min_info, m_max_info, m_initial_size;
    CUIRect m_sizebox;
    CUISize m_round_corner;
    CUIRect m_caption;
    uint32_t m_timer_counter = 4096;
    bool m_first_layout = true;
    bool m_update_needed = false;
    bool m_focus_needed = false;
    uint8_t m_opacity = 255;
    bool m_layered = false;
    bool m_layered_changed = false;
    CUIRect m_layered_update;
    bool m_push_whole = true;           // the next layered push carries the whole frame
    uint32_t m_frame_count = 0;
    CUIRect m_last_frame_rect;
    CUIString m_layered_image;          // "layeredimage", kept as written; nothing composes it
    bool m_mouse_tracking = false;
    bool m_mouse_captured = false;
    bool m_is_painting = false;
    bool m_virtual_wnd_used = false;
    bool m_async_posted = false;
    bool m_in_cleanup = false;         // deleting the delayed-cleanup list
    bool m_cleanup_put_off = false;    // the list waits for the outermost message to end
    std::vector<UINotify*> m_delivering;   // notifications being handed to the listeners now
    CUIPtrArray m_notifiers;
    CUIPtrArray m_timers;
    CUIPtrArray m_translate_accelerators;
    CUIPtrArray m_pre_message_filters;
    CUIPtrArray m_message_filters;
    CUIPtrArray m_post_paint_controls;
    CUIPtrArray m_native_windows;
    CUIPtrArray m_native_window_controls;
    CUIPtrArray m_delayed_cleanup;
    CUIPtrArray m_async_notifications;
    CUIPtrArray m_found_controls;
    CUIPtrArray m_mouse_leave_controls;
    CUIStringMap m_names;
    CUIStringMap m_window_attributes;   // name -> heap CUIString
    CUIStringMap m_option_groups;       // group -> heap CUIPtrArray
    CUIStringMap m_styles;              // name -> heap CUIString
    CUIStringMap m_default_attributes;  // class name -> heap CUIString
    CDrawSpecTable m_draw_specs;
    CTextCache m_text_cache;            // GDI+ texts already rasterised
    CWindowResourceCache m_resources;   // images, fonts, default colours
    CShadowUI* m_shadow = nullptr;
    CAccessibleWindow* m_accessible = nullptr;   // one reference, handed out for WM_GETOBJECT
    bool m_accessible_dialog = false;            // the window reads as a dialog, not a client area
    bool m_focus_mark_shown = false;
    bool m_default_focus_needed = false;         // the pending focus move lands on the default button
    uint32_t m_focus_mark_color = 0xFF389BFD;
    int m_focus_mark_size = 1;                   // 0: no mark
    int m_scale_percent = 100;
    // The scale without resizing the window: fonts rebuilt, images and draw specs dropped, layout.
    void apply_dpi(int dpi);
    bool m_use_gdiplus_text = false;
    int m_text_rendering_hint = 0;
    ULONG_PTR m_gdiplus_token = 0;
};

} // namespace Lomar
