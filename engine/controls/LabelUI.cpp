/*
 * Implements a text label whose look is kept in Win32 DrawText style bits, a font index, colours
 * and padding, all set from skin attributes through apply_attribute. measure works out the size
 * the label wants and caches it, recomputing only when the offered size changes or a setter marks
 * it stale. paint_text chooses the enabled or disabled colour, filling unset colours from the
 * paint manager's defaults, and draws the text inside the item rectangle less the padding. Text
 * changes reach the layout only when width or height is computed from the text.
 */
#include "controls/LabelUI.h"

#include "core/AttributeValues.h"
#include "core/UIText.h"
#include "render/SkinRenderer.h"
#include "window/PaintManagerUI.h"

namespace Lomar {

CLabelUI::CLabelUI() {}
CLabelUI::~CLabelUI() {}

const wchar_t* CLabelUI::get_type_name() const { return L"LabelUI"; }

void* CLabelUI::query_interface(const wchar_t* name)
{
    if (equals_no_case(name, L"Label")) return static_cast<CLabelUI*>(this);
    return CControlUI::query_interface(name);
}

// Asks for cursor handling only while enabled; a disabled label reports no flags.
uint32_t CLabelUI::get_control_flags() const { return is_enabled() ? UIFLAG_SETCURSOR : 0; }

void CLabelUI::set_text(const wchar_t* text)
{
    CControlUI::set_text(text);
    // Without auto width or height, the text never affects the measured size, so only then is the
    // cache dropped and the parent asked to lay out again.
    if (m_auto_calc_width || m_auto_calc_height)
    {
        m_measure_stale = true;
        request_parent_layout();
    }
}

void CLabelUI::handle_event(UIEvent& event)
{
    // Focus changes only update m_focused and are not passed on to CControlUI.
    if (event.type == UIEVENT_SETFOCUS)
    {
        m_focused = true;
        return;
    }
    if (event.type == UIEVENT_KILLFOCUS)
    {
        m_focused = false;
        return;
    }
    CControlUI::handle_event(event);
}

void CLabelUI::apply_attribute(const wchar_t* name, const wchar_t* value)
{
    using namespace attr;
    auto is = [name](const wchar_t* n) { return equals_no_case(name, n); };
    // A null value is read as empty, so CUIString and the read_* helpers always get a string.
    if (!value) value = L"";
    CUIString v(value);
    // Matching is by substring and the checks run in order, so the last match wins: "left right"
    // ends with DT_RIGHT set and DT_CENTER clear. "left" only clears both bits, since left is the
    // default.
    if (is(L"align"))
    {
        if (v.find(L"left") >= 0) m_text_style &= ~unsigned(DT_CENTER | DT_RIGHT);
        if (v.find(L"center") >= 0) m_text_style = (m_text_style | DT_CENTER) & ~unsigned(DT_RIGHT);
        if (v.find(L"right") >= 0) m_text_style = (m_text_style | DT_RIGHT) & ~unsigned(DT_CENTER);
    }
    else if (is(L"valign"))
    {
        // Each vertical alignment forces single-line mode and drops word break, so valign and
        // wordbreak undo each other in whatever order the skin gives them.
        if (v.find(L"top") >= 0)
            m_text_style = (m_text_style & ~unsigned(DT_VCENTER | DT_BOTTOM | DT_WORDBREAK)) | DT_SINGLELINE;
        if (v.find(L"vcenter") >= 0)
            m_text_style = (m_text_style & ~unsigned(DT_BOTTOM | DT_WORDBREAK)) | DT_VCENTER | DT_SINGLELINE;
        if (v.find(L"bottom") >= 0)
            m_text_style = (m_text_style & ~unsigned(DT_VCENTER | DT_WORDBREAK)) | DT_BOTTOM | DT_SINGLELINE;
    }
    else if (is(L"endellipsis"))
    {
        if (read_bool(value)) m_text_style |= DT_END_ELLIPSIS;
        else m_text_style &= ~unsigned(DT_END_ELLIPSIS);
    }
    else if (is(L"wordbreak"))
    {
        // Word break and single-line are kept mutually exclusive; turning word break off restores
        // single-line.
        if (read_bool(value))
            m_text_style = (m_text_style | DT_WORDBREAK | DT_EDITCONTROL) & ~unsigned(DT_SINGLELINE);
        else
            m_text_style = (m_text_style & ~unsigned(DT_WORDBREAK | DT_EDITCONTROL)) | DT_SINGLELINE;
    }
    else if (is(L"noprefix"))
    {
        if (read_bool(value)) m_text_style |= DT_NOPREFIX;
        else m_text_style &= ~unsigned(DT_NOPREFIX);
    }
    else if (is(L"font"))
        set_font(static_cast<int>(read_int(value)));
    else if (is(L"textcolor"))
        set_text_color(read_color(value));
    else if (is(L"disabledtextcolor"))
        set_disabled_text_color(read_color(value));
    else if (is(L"textpadding"))
        set_text_padding(read_rect(value));
    else if (is(L"showhtml"))
        set_show_html(read_bool(value));
    else if (is(L"autocalcwidth"))
        set_auto_calc_width(read_bool(value));
    else if (is(L"autocalcheight"))
        set_auto_calc_height(read_bool(value));
    else
        CControlUI::apply_attribute(name, value);
}

// A size fixed in both dimensions is returned without measuring. Any dimension left at 0 is
// returned as 0.
CUISize CLabelUI::measure(CUISize available)
{
    const CUISize fixed = get_fixed_size();
    if (fixed.cx >= 1 && fixed.cy >= 1) return fixed;
    // The cached size holds only for the available size it was computed for.
    if (available != m_measured_for) m_measure_stale = true;
    if (m_measure_stale)
    {
        m_measured_for = available;
        m_measure_stale = false;
        int w = fixed.cx, h = fixed.cy;
        const CUIRect tp = get_text_padding();
        // Without a manager there is no DC, so no text is measured and the single-line height has
        // no font term.
        HDC dc = m_manager ? m_manager->get_paint_dc() : nullptr;
        if (m_text_style & DT_SINGLELINE)
        {
            // Example: padding top 2 and bottom 2 with a 12-pixel font gives 2 + 12 + 2 + 8 = 24.
            if (h == 0) h = tp.top + (m_manager ? m_manager->get_font_height(m_font) : 0) + tp.bottom + 8;
            if (w == 0 && m_auto_calc_width && dc)
            {
                CUIRect r(0, 0, 9999, h);
                CSkinRenderer::draw_text(dc, m_manager, r, get_text(), 0, m_font,
                                         DT_CALCRECT | (m_text_style & ~unsigned(DT_CENTER | DT_RIGHT)));
                w = r.width() + tp.left + tp.right;
            }
        }
        else if (h == 0 && m_auto_calc_height && dc)
        {
            // Without a fixed width the text wraps at the width the layout offers (a long
            // text in a scrolling list is as high as its lines, and no higher).
            CUIRect r(tp.left, 0, (w > 0 ? w : available.cx) - tp.right, 9999);
            // Example: with no fixed width, an offered width of 200 and side padding of 4, the
            // text wraps in a rectangle from 4 to 196.
            CSkinRenderer::draw_text(dc, m_manager, r, get_text(), 0, m_font, DT_CALCRECT | m_text_style);
            h = r.height() + tp.top + tp.bottom;
        }
        m_measured = CUISize(w, h);
    }
    return m_measured;
}

void CLabelUI::resolve_default_colors()
{
    // A colour of 0 counts as unset and is replaced by the manager's default whenever a manager is
    // present.
    if (!m_manager) return;
    if (m_text_color == 0) m_text_color = m_manager->get_default_font_color();
    if (m_disabled_text_color == 0) m_disabled_text_color = m_manager->get_default_disabled_color();
}

void CLabelUI::draw_label_text(HDC dc, uint32_t color, int font, const CUIRect& tp)
{
    // The text box is the item rectangle shrunk by the scaled padding on every side.
    CUIRect box(m_item.left + tp.left, m_item.top + tp.top, m_item.right - tp.right, m_item.bottom - tp.bottom);
    CUIString text = get_text();
    if (text.is_empty()) return;
    CSkinRenderer::draw_text(dc, m_manager, box, text, color, font, m_text_style);
}

void CLabelUI::paint_text(HDC dc)
{
    resolve_default_colors();
    // The colours are resolved on each paint, so a default applies to a label that gains a manager
    // after its colours were set.
    draw_label_text(dc, is_enabled() ? m_text_color : m_disabled_text_color, m_font, get_text_padding());
}

bool CLabelUI::is_auto_calc_width() const { return m_auto_calc_width; }
void CLabelUI::set_auto_calc_width(bool b) { m_auto_calc_width = b; }
bool CLabelUI::is_auto_calc_height() const { return m_auto_calc_height; }
void CLabelUI::set_auto_calc_height(bool b) { m_auto_calc_height = b; }

void CLabelUI::set_text_color(uint32_t c)
{
    // An unchanged value returns early, sparing a repaint.
    if (m_text_color == c) return;
    m_text_color = c;
    invalidate();
}
void CLabelUI::set_disabled_text_color(uint32_t c)
{
    if (m_disabled_text_color == c) return;
    m_disabled_text_color = c;
    invalidate();
}
void CLabelUI::set_font(int font)
{
    if (m_font == font) return;
    m_font = font;
    // The font changes the measured height and width, so the cache is dropped as well as the
    // pixels.
    m_measure_stale = true;
    invalidate();
}
void CLabelUI::set_text_style(unsigned style)
{
    if (m_text_style == style) return;
    m_text_style = style;
    invalidate();
}
// The padding is stored unscaled and scaled on each read.
CUIRect CLabelUI::get_text_padding() const { return scale(m_text_padding); }
void CLabelUI::set_text_padding(CUIRect padding)
{
    if (m_text_padding == padding) return;
    m_text_padding = padding;
    // Padding is part of every measured size, so the cache is marked stale.
    m_measure_stale = true;
    invalidate();
}
void CLabelUI::set_show_html(bool b)
{
    if (m_show_html == b) return;
    m_show_html = b;
    m_measure_stale = true;
    invalidate();
}

} // namespace Lomar
