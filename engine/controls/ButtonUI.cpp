/*
 * Implements a button on top of the label: mouse and keyboard events set bits in m_state, and the
 * paint methods read those bits to choose a background color, state image, fore image, text color
 * and font. A press released inside the button, or Space/Enter while keyboard input is enabled,
 * goes through activate, which sends a "click" notify and then selects the bound tab page if there
 * is one. Skin attributes arrive through apply_attribute and go to the setters, most of which
 * repaint only on a real change. A state strip is cut into per-state images on paint, once its
 * draw spec and image can be found.
 */
#include "controls/ButtonUI.h"

#include "controls/TabLayoutUI.h"
#include "core/AttributeValues.h"
#include "core/UIText.h"
#include "render/SkinRenderer.h"
#include "window/PaintManagerUI.h"

namespace Lomar {

// Button text defaults to one centered line.
CButtonUI::CButtonUI() { m_text_style = DT_CENTER | DT_VCENTER | DT_SINGLELINE; }
CButtonUI::~CButtonUI() {}

const wchar_t* CButtonUI::get_type_name() const { return L"ButtonUI"; }

void* CButtonUI::query_interface(const wchar_t* name)
{
    if (equals_no_case(name, L"Button")) return static_cast<CButtonUI*>(this);
    return CLabelUI::query_interface(name);
}

uint32_t CButtonUI::get_control_flags() const
{
    // The cursor flag is asked for only while enabled, and the button is a tab stop only while
    // keyboard input is enabled.
    return (is_enabled() ? UIFLAG_SETCURSOR : 0) | (is_keyboard_enabled() ? UIFLAG_TABSTOP : 0);
}

bool CButtonUI::activate()
{
    // When the base activate refuses, no click is sent and no tab is switched.
    if (!CControlUI::activate()) return false;
    if (m_manager)
    {
        m_manager->send_notify(this, L"click");
        run_tab_binding();
    }
    return true;
}

void CButtonUI::run_tab_binding()
{
    // A binding needs both a layout name and a non-negative index; the name is looked up through
    // the manager at click time, so a missing or non-tab control does nothing.
    if (m_bind_tab_layout.is_empty() || m_bind_tab_index < 0 || !m_manager) return;
    CControlUI* found = m_manager->find_control_by_name(m_bind_tab_layout);
    if (!found) return;
    if (auto* tab = static_cast<CTabLayoutUI*>(found->query_interface(L"TabLayout"))) tab->select_item(m_bind_tab_index);
}

void CButtonUI::bind_tab(int index, const wchar_t* layout_name)
{
    m_bind_tab_index = index;
    m_bind_tab_layout = layout_name ? layout_name : L"";
}

void CButtonUI::set_enabled(bool b)
{
    CControlUI::set_enabled(b);
    // Assigning rather than or-ing also clears the hot, pushed and captured bits, so a button
    // re-enabled mid-press comes back in its normal look.
    m_state = is_enabled() ? 0 : UISTATE_DISABLED;
}

void CButtonUI::handle_event(UIEvent& event)
{
    // With the mouse disabled, mouse events pass to the parent, or to the label's handling when
    // there is no parent, and none of the button's own state bits change.
    if (!m_mouse_enabled && is_mouse_event(event.type))
    {
        if (m_parent)
            m_parent->handle_event(event);
        else
            CLabelUI::handle_event(event);
        return;
    }
    const bool inside = point_in_rect(m_item, event.mouse);
    switch (event.type)
    {
    case UIEVENT_SETFOCUS:
    case UIEVENT_KILLFOCUS:
        invalidate();
        break;
    case UIEVENT_KEYDOWN:
        // Enter comes here only in a window without a default button (PaintManagerKeys).
        if (is_keyboard_enabled() && (event.key == VK_SPACE || event.key == VK_RETURN))
        {
            activate();
            return;
        }
        break;
    case UIEVENT_MOUSEMOVE:
        // While captured, the pushed bit follows the pointer: dragging out shows the button
        // raised, dragging back in shows it pushed again.
        if (m_state & UISTATE_CAPTURED)
            change_state(inside ? m_state | UISTATE_PUSHED : m_state & ~uint32_t(UISTATE_PUSHED));
        return;
    case UIEVENT_MOUSEENTER:
        if (is_enabled())
        {
            change_state(m_state | UISTATE_HOT);
            if (m_rich_event && m_manager) m_manager->send_notify(this, L"mouseenter");
        }
        break;
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_DBLCLICK:
        if (inside && is_enabled())
        {
            // A double click captures and pushes just like a single press, so it too can end in a
            // click on release.
            change_state(m_state | UISTATE_CAPTURED | UISTATE_PUSHED);
            if (m_rich_event && m_manager) m_manager->send_notify(this, L"buttondown");
        }
        return;
    case UIEVENT_BUTTONUP:
        // Activation needs a capture that began on this button and a release still inside it;
        // releasing outside only clears the press.
        if (m_state & UISTATE_CAPTURED)
        {
            change_state(m_state & ~uint32_t(UISTATE_CAPTURED | UISTATE_PUSHED));
            if (inside) activate();
        }
        return;
    case UIEVENT_CONTEXTMENU:
        if (m_menu_used && m_manager) m_manager->send_notify(this, L"menu", event.wparam, event.lparam);
        return;
    case UIEVENT_MOUSELEAVE:
        if (is_enabled())
        {
            change_state(m_state & ~uint32_t(UISTATE_HOT));
            if (m_rich_event && m_manager) m_manager->send_notify(this, L"mouseleave");
        }
        break;
    default:
        break;
    }
    CLabelUI::handle_event(event);
}

void CButtonUI::change_state(uint32_t state)
{
    // Example: going from hot (0x08) to hot and captured (0x48) differs only in 0x40, which is
    // masked out, so there is no repaint; adding pushed (0x58) repaints.
    const bool shows = ((state ^ m_state) & ~uint32_t(UISTATE_CAPTURED)) != 0;
    m_state = state;
    if (shows) invalidate();
}

void CButtonUI::apply_attribute(const wchar_t* name, const wchar_t* value)
{
    using namespace attr;
    auto is = [name](const wchar_t* n) { return equals_no_case(name, n); };
    // A null value is treated as empty, so the setters and parsers below never receive null.
    if (!value) value = L"";
    if (is(L"normalimage")) set_normal_image(value);
    else if (is(L"hotimage")) set_hot_image(value);
    else if (is(L"pushedimage")) set_pushed_image(value);
    else if (is(L"focusedimage")) set_focused_image(value);
    else if (is(L"disabledimage")) set_disabled_image(value);
    else if (is(L"hotforeimage")) set_hot_fore_image(value);
    else if (is(L"stateimage"))
    {
        m_normal_image.empty();
        set_state_image(value);
    }
    else if (is(L"statecount")) m_state_count = static_cast<int>(read_int(value));
    else if (is(L"bindtabindex"))
    {
        const int index = static_cast<int>(read_int(value));
        // A negative bindtabindex is ignored and the previous index stays.
        if (index >= 0) m_bind_tab_index = index;
    }
    else if (is(L"bindtablayoutname")) m_bind_tab_layout = value;
    else if (is(L"default")) set_default(read_bool(value));
    else if (is(L"cancel")) set_cancel(read_bool(value));
    else if (is(L"hotbkcolor")) set_hot_back_color(read_color(value));
    else if (is(L"pushedbkcolor")) set_pushed_back_color(read_color(value));
    else if (is(L"disabledbkcolor")) set_disabled_back_color(read_color(value));
    else if (is(L"hottextcolor")) set_hot_text_color(read_color(value));
    else if (is(L"pushedtextcolor")) set_pushed_text_color(read_color(value));
    else if (is(L"focusedtextcolor")) set_focused_text_color(read_color(value));
    else if (is(L"hotfont")) set_hot_font(static_cast<int>(read_int(value)));
    else if (is(L"pushedfont")) set_pushed_font(static_cast<int>(read_int(value)));
    else if (is(L"focuedfont")) set_focused_font(static_cast<int>(read_int(value)));
    else CLabelUI::apply_attribute(name, value);
}

void CButtonUI::paint_back_color(HDC dc)
{
    // Disabled wins over pushed, pushed over hot; a zero color counts as unset and falls through
    // to the plain background.
    if (m_state & (UISTATE_DISABLED | UISTATE_PUSHED | UISTATE_HOT))
    {
        const uint32_t c = (m_state & UISTATE_DISABLED) ? m_disabled_back_color
                           : (m_state & UISTATE_PUSHED) ? m_pushed_back_color
                                                        : m_hot_back_color;
        if (c != 0)
        {
            CSkinRenderer::draw_color(dc, m_paint_rect, adjust_color(c));
            return;
        }
    }
    CControlUI::paint_back_color(dc);
}

void CButtonUI::refresh_state_bits()
{
    if (is_focused()) m_state |= UISTATE_FOCUSED;
    else m_state &= ~uint32_t(UISTATE_FOCUSED);
    if (!is_enabled()) m_state |= UISTATE_DISABLED;
    else m_state &= ~uint32_t(UISTATE_DISABLED);
    // A modal box over the window disables it; the button then shows only that.
    if (m_manager && m_manager->get_window() && !::IsWindowEnabled(m_manager->get_window()))
        m_state &= UISTATE_DISABLED;
}

void CButtonUI::derive_state_frames()
{
    if (m_state_image.is_empty() || m_state_count <= 0 || !m_manager) return;
    const ImageDrawSpec* spec = m_manager->get_draw_spec(m_state_image, nullptr);
    ImageView image;
    // If the draw spec or image cannot be found, the strip is kept and the cut is tried again on
    // the next paint.
    if (!spec || !m_manager->lookup_image(spec->image_name, spec->resource_type.is_empty() ? nullptr : spec->resource_type.data(),
                                          spec->mask, nullptr, image))
        return;
    // Example: a 400-pixel strip with statecount 4 gives 100-pixel frames, and frame 1 (hot) takes
    // source 100,0,200,height, with dest set to the button's full width and height. Frames map in
    // order to normal, hot, pushed and disabled; with a count above 4 the width is still split by
    // the count but only four strings are written.
    const int frame = image.width / m_state_count;
    CUIString* targets[4] = {&m_normal_image, &m_hot_image, &m_pushed_image, &m_disabled_image};
    for (int i = 0; i < 4 && i < m_state_count; ++i)
        targets[i]->format(L"res='%s' restype='%s' dest='%d,%d,%d,%d' source='%d,%d,%d,%d'",
                           spec->image_name.data(), spec->resource_type.data(), 0, 0, m_item.width(),
                           m_item.height(), i * frame, 0, (i + 1) * frame, image.height);
    m_state_image.empty();   // frames are cut once
}

void CButtonUI::paint_state_image(HDC dc)
{
    // Frames are cut before the state bits are read, so the paint that cuts them can already draw
    // a per-state image.
    derive_state_frames();
    refresh_state_bits();
    const CUIString* image = nullptr;
    // Only one state image is tried, in the order disabled, pushed, hot, focused; if it is empty
    // or fails to draw, the normal image is drawn instead.
    if (m_state & UISTATE_DISABLED) image = &m_disabled_image;
    else if (m_state & UISTATE_PUSHED) image = &m_pushed_image;
    else if (m_state & UISTATE_HOT) image = &m_hot_image;
    else if (m_state & UISTATE_FOCUSED) image = &m_focused_image;
    if (image && !image->is_empty() && draw_image(dc, *image)) return;
    if (!m_normal_image.is_empty()) draw_image(dc, m_normal_image);
}

void CButtonUI::paint_fore_image(HDC dc)
{
    // The pushed or hot fore image wins when set and drawn; otherwise, or when neither bit is set,
    // the plain fore image is used.
    if (m_state & UISTATE_PUSHED)
    {
        if (!m_pushed_fore_image.is_empty() && draw_image(dc, m_pushed_fore_image)) return;
    }
    else if (m_state & UISTATE_HOT)
    {
        if (!m_hot_fore_image.is_empty() && draw_image(dc, m_hot_fore_image)) return;
    }
    if (!m_fore_image.is_empty()) draw_image(dc, m_fore_image);
}

void CButtonUI::paint_text(HDC dc)
{
    refresh_state_bits();
    resolve_default_colors();
    if (get_text().is_empty()) return;
    // Color starts from enabled or disabled, then the first of pushed, hot, focused with a nonzero
    // color replaces it; the font follows the same order with -1 meaning unset.
    uint32_t color = is_enabled() ? m_text_color : m_disabled_text_color;
    if ((m_state & UISTATE_PUSHED) && m_pushed_text_color != 0) color = m_pushed_text_color;
    else if ((m_state & UISTATE_HOT) && m_hot_text_color != 0) color = m_hot_text_color;
    else if ((m_state & UISTATE_FOCUSED) && m_focused_text_color != 0) color = m_focused_text_color;
    int font = m_font;
    if ((m_state & UISTATE_PUSHED) && m_pushed_font != -1) font = m_pushed_font;
    else if ((m_state & UISTATE_HOT) && m_hot_font != -1) font = m_hot_font;
    else if ((m_state & UISTATE_FOCUSED) && m_focused_font != -1) font = m_focused_font;
    draw_label_text(dc, color, font, get_text_padding());
}

// Each generated setter treats null as empty and repaints only when the string actually changes.
#define VX_IMAGE_ACCESSORS(Name, field)                                 \
    const CUIString& CButtonUI::get_##Name() const { return field; }   \
    void CButtonUI::set_##Name(const wchar_t* image)                    \
    {                                                                   \
        if (field == (image ? image : L"")) return;                     \
        field = image ? image : L"";                                    \
        invalidate();                                                   \
    }
VX_IMAGE_ACCESSORS(normal_image, m_normal_image)
VX_IMAGE_ACCESSORS(hot_image, m_hot_image)
VX_IMAGE_ACCESSORS(pushed_image, m_pushed_image)
VX_IMAGE_ACCESSORS(focused_image, m_focused_image)
VX_IMAGE_ACCESSORS(disabled_image, m_disabled_image)
VX_IMAGE_ACCESSORS(hot_fore_image, m_hot_fore_image)
VX_IMAGE_ACCESSORS(state_image, m_state_image)
#undef VX_IMAGE_ACCESSORS

void CButtonUI::set_hot_back_color(uint32_t c)
{
    // Repaints only on a real change, as do the other color and font setters below.
    if (m_hot_back_color == c) return;
    m_hot_back_color = c;
    invalidate();
}
void CButtonUI::set_pushed_back_color(uint32_t c)
{
    if (m_pushed_back_color == c) return;
    m_pushed_back_color = c;
    invalidate();
}
void CButtonUI::set_disabled_back_color(uint32_t c)
{
    if (m_disabled_back_color == c) return;
    m_disabled_back_color = c;
    invalidate();
}
void CButtonUI::set_hot_font(int font)
{
    if (m_hot_font == font) return;
    m_hot_font = font;
    invalidate();
}
void CButtonUI::set_pushed_font(int font)
{
    if (m_pushed_font == font) return;
    m_pushed_font = font;
    invalidate();
}
void CButtonUI::set_focused_font(int font)
{
    if (m_focused_font == font) return;
    m_focused_font = font;
    invalidate();
}

} // namespace Lomar
