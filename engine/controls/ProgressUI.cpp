/*
 * Progress bar built on a label: it keeps a min, a max and a value, shows the value as a rounded
 * percentage when text is on, and paints the filled share as a colour or as an image. The setters
 * repaint only when something changes. Painting first calls normalise, so a min equal to or above
 * max cannot lead to a division by zero. A horizontal bar fills from its left edge and a vertical
 * one from the bottom up.
 */
#include "controls/ProgressUI.h"

#include "core/AttributeValues.h"
#include "core/UIText.h"
#include "render/SkinRenderer.h"
#include "window/PaintManagerUI.h"

namespace Lomar {

CProgressUI::CProgressUI()
{
    m_text_style = DT_CENTER | DT_SINGLELINE;
    set_fixed_height(12);
}
CProgressUI::~CProgressUI() {}

const wchar_t* CProgressUI::get_type_name() const { return L"ProgressUI"; }

void* CProgressUI::query_interface(const wchar_t* name)
{
    if (equals_no_case(name, L"Progress")) return static_cast<CProgressUI*>(this);
    return CLabelUI::query_interface(name);
}

void CProgressUI::apply_attribute(const wchar_t* name, const wchar_t* value)
{
    using namespace attr;
    if (equals_no_case(name, L"hor")) set_horizontal(read_bool(value));
    else if (equals_no_case(name, L"min")) set_min(static_cast<int>(read_int(value)));
    else if (equals_no_case(name, L"max")) set_max(static_cast<int>(read_int(value)));
    else if (equals_no_case(name, L"value")) set_value(static_cast<int>(read_int(value)));
    else if (equals_no_case(name, L"isstretchfore")) set_stretch_fore(read_bool(value));
    else CLabelUI::apply_attribute(name, value);
}

void CProgressUI::set_horizontal(bool b)
{
    if (m_horizontal == b) return;
    m_horizontal = b;
    invalidate();
}

void CProgressUI::set_stretch_fore(bool b)
{
    if (m_stretch_fore == b) return;
    m_stretch_fore = b;
    invalidate();
}

void CProgressUI::set_min(int v)
{
    if (m_min == v) return;
    m_min = v;
    invalidate();
}

void CProgressUI::set_max(int v)
{
    if (m_max == v) return;
    m_max = v;
    invalidate();
}

void CProgressUI::set_value(int v)
{
    // A value outside min..max is dropped, not clamped, so min and max must be set before value;
    // the "value" attribute follows the same rule.
    if (v == m_value || v < m_min || v > m_max) return;
    m_value = v;
    invalidate();
    update_text();
    if (m_manager) m_manager->notify_accessible(this, EVENT_OBJECT_VALUECHANGE);
}

void CProgressUI::update_text()
{
    // When min equals max there is no share to print, so the text keeps whatever it held before.
    if (!m_show_text || m_max == m_min) return;
    CUIString text;
    // For min 0, max 200 and value 50 this prints (50-0)*100/200, giving "25%".
    text.format(L"%.0f%%", (m_value - m_min) * 100.0 / (m_max - m_min));
    set_text(text);
}

void CProgressUI::normalise()
{
    // Changes the stored range itself: min 5 and max 5 become min 5 and max 6, and the value is
    // then pulled inside it.
    if (m_min >= m_max) m_max = m_min + 1;
    if (m_value > m_max) m_value = m_max;
    if (m_value < m_min) m_value = m_min;
}

void CProgressUI::paint_fore_color(HDC dc)
{
    if (m_fore_color == 0) return;
    normalise();
    CUIRect r = m_item;
    // Widening to long long keeps the pixel size times the offset from overflowing int. Example:
    // left 10, width 100, min 0, max 200, value 50 gives right = 10+100*50/200 = 35. Vertically
    // the top moves down by the unfilled share, so the fill grows from the bottom.
    const long long range = static_cast<long long>(m_max) - m_min;
    if (m_horizontal)
        r.right = static_cast<int>(m_item.left + m_item.width() * (static_cast<long long>(m_value) - m_min) / range);
    else
        r.top = static_cast<int>(m_item.top + m_item.height() * (static_cast<long long>(m_max) - m_value) / range);
    CSkinRenderer::draw_color(dc, r, adjust_color(m_fore_color));
}

void CProgressUI::paint_fore_image(HDC dc)
{
    if (m_fore_image.is_empty()) return;
    normalise();
    const float range = static_cast<float>(m_max - m_min);
    int w, t, bottom;
    if (m_horizontal)
    {
        w = static_cast<int>(m_item.width() * static_cast<float>(m_value - m_min) / range);
        t = 0;
        bottom = m_item.height();
    }
    else
    {
        w = m_item.width();
        t = static_cast<int>(m_item.height() * static_cast<float>(m_max - m_value) / range);
        bottom = m_item.height();
    }
    // When stretched only the destination is given, so the whole image is squeezed into the filled
    // part; otherwise the same rectangle is also the source, so the image is cut rather than
    // scaled.
    if (m_stretch_fore)
        m_fore_modifier.small_format(L"dest='%d,%d,%d,%d'", 0, t, w, bottom);
    else
        m_fore_modifier.small_format(L"dest='%d,%d,%d,%d' source='%d,%d,%d,%d'", 0, t, w, bottom, 0, t, w, bottom);
    draw_image(dc, m_fore_image, m_fore_modifier);
}

} // namespace Lomar
