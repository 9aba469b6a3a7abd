/*
 * Scroll bar control: place_parts lays out the two arrow buttons, the track and the thumb from the
 * bar's rectangle, range, page and position, and part_at maps a point back to one of those parts.
 * Mouse events set the held and hot parts. A held arrow or track steps once on press and then
 * repeats from a timer, while a held thumb follows the pointer. Each move goes through scroll_to,
 * which asks the owning container to scroll or, for a bar on its own, sets the position and sends
 * a "scroll" notification. Painting picks a state image per part and falls back to flat colours
 * and drawn triangles.
 */
#include "controls/ScrollBarUI.h"

#include <algorithm>
#include <cwchar>

#include "controls/ButtonUI.h"
#include "controls/ContainerUI.h"
#include "core/AttributeValues.h"
#include "core/UIText.h"
#include "render/SkinRenderer.h"
#include "window/PaintManagerUI.h"

namespace Lomar {

namespace {

// The only timer this control sets; its first tick comes after kRepeatDelay, and later ticks every
// kRepeatInterval.
enum { kRepeatTimerId = 1 };

// Colours of a plain bar (one without a thumb image).
const uint32_t kPlainTrack = 0xFFF0F0F0;
const uint32_t kPlainButton[4] = {0xFFDCDCDC, 0xFFC8C8C8, 0xFFA8A8A8, 0xFFEBEBEB};   // normal hot pushed disabled
const uint32_t kPlainThumb[4] = {0xFFC0C0C0, 0xFFA0A0A0, 0xFF787878, 0xFFDCDCDC};
const uint32_t kPlainArrow = 0xFF606060;
const uint32_t kPlainArrowDisabled = 0xFFB0B0B0;

// Index into the four state images (and plain colours) for a part's state bits.
int state_index(uint32_t state)
{
    // Disabled wins over pushed and pushed over hot, so a part that is both pushed and hot uses
    // index 2.
    if (state & UISTATE_DISABLED) return 3;
    if (state & UISTATE_PUSHED) return 2;
    if (state & UISTATE_HOT) return 1;
    return 0;
}

// The state a part's image name ends in: "normalimage", "hotimage", "pushedimage", "disabledimage".
int image_state_of(const wchar_t* suffix)
{
    // The order must match the image arrays and state_index: 0 normal, 1 hot, 2 pushed, 3
    // disabled; an unknown suffix gives -1.
    static const wchar_t* const kStates[] = {L"normalimage", L"hotimage", L"pushedimage", L"disabledimage"};
    for (int i = 0; i < 4; ++i)
        if (equals_no_case(suffix, kStates[i])) return i;
    return -1;
}

} // namespace

CScrollBarUI::CScrollBarUI() { m_fixed_size.cx = kDefaultSize; }

CScrollBarUI::~CScrollBarUI()
{
    // A held arrow or track has a live repeat timer, which must not outlast the control.
    if (m_manager && m_held != PART_NONE) m_manager->kill_timer(this, kRepeatTimerId);
}

const wchar_t* CScrollBarUI::get_type_name() const { return L"ScrollBarUI"; }

void* CScrollBarUI::query_interface(const wchar_t* name)
{
    if (equals_no_case(name, L"ScrollBar")) return static_cast<CScrollBarUI*>(this);
    return CControlUI::query_interface(name);
}

uint32_t CScrollBarUI::get_control_flags() const { return 0; }

void CScrollBarUI::set_horizontal(bool b)
{
    if (m_horizontal == b) return;
    m_horizontal = b;
    // The default thickness moves to the other axis; a thickness set by the skin stays.
    if (b && m_fixed_size.cx == kDefaultSize && m_fixed_size.cy == 0)
        m_fixed_size = CUISize(0, kDefaultSize);
    else if (!b && m_fixed_size.cy == kDefaultSize && m_fixed_size.cx == 0)
        m_fixed_size = CUISize(kDefaultSize, 0);
    // The thickness may have moved to the other axis, so the parent must lay the bar out again.
    request_parent_layout();
}

void CScrollBarUI::set_scroll_range(int range)
{
    m_range = std::max(0, range);
    // Pulls the position into the new range; set_scroll_pos returns early when the position is
    // unchanged, so place_parts is still called below.
    set_scroll_pos(m_pos);
    place_parts();
}

void CScrollBarUI::set_scroll_pos(int pos)
{
    // Only the stored position moves here; unlike scroll_to, no owner or listener hears of it.
    pos = clamp_to(pos, 0, m_range);
    if (pos == m_pos) return;
    m_pos = pos;
    place_parts();
    invalidate();
}

// The stored line size goes through scale on each read; set_line_size keeps the value as given.
int CScrollBarUI::get_line_size() const { return scale(m_line_size); }
void CScrollBarUI::set_line_size(int size)
{
    // Zero or negative sizes are ignored, and the last positive value stays.
    if (size > 0) m_line_size = size;
}

void CScrollBarUI::set_page_size(int size)
{
    m_page = std::max(0, size);
    place_parts();
}

void CScrollBarUI::set_pos(CUIRect rect, bool invalidate_now)
{
    CControlUI::set_pos(rect, invalidate_now);
    // The parts depend on the bar's rectangle, so they are placed again after every move.
    place_parts();
}

void CScrollBarUI::set_enabled(bool b)
{
    CControlUI::set_enabled(b);
    // A disabled bar drops any held part along with its repeat timer.
    if (!b) stop_holding();
}

int CScrollBarUI::track_length() const
{
    // Track length is the bar's length minus both arrow buttons, as last placed by place_parts.
    const int length = m_horizontal ? m_item.width() : m_item.height();
    return length - (m_horizontal ? m_button1.width() + m_button2.width() : m_button1.height() + m_button2.height());
}

// Buttons are squares at the ends (halved when the bar is shorter than two of them); the
// thumb's share of the track is the share of the content in view, and its place the position.
void CScrollBarUI::place_parts()
{
    const CUIRect& r = m_item;
    const int length = m_horizontal ? r.width() : r.height();
    const int cross = m_horizontal ? r.height() : r.width();
    // Each button is as long as the bar is thick but no more than half its length: a vertical bar
    // 16 wide and 20 tall gets two 10-pixel buttons.
    const int b1 = m_show_button1 ? std::max(0, std::min(cross, length / 2)) : 0;
    const int b2 = m_show_button2 ? std::max(0, std::min(cross, length / 2)) : 0;
    if (m_horizontal)
    {
        m_button1 = b1 ? CUIRect(r.left, r.top, r.left + b1, r.bottom) : CUIRect();
        m_button2 = b2 ? CUIRect(r.right - b2, r.top, r.right, r.bottom) : CUIRect();
    }
    else
    {
        m_button1 = b1 ? CUIRect(r.left, r.top, r.right, r.top + b1) : CUIRect();
        m_button2 = b2 ? CUIRect(r.left, r.bottom - b2, r.right, r.bottom) : CUIRect();
    }
    const int track = length - b1 - b2;
    m_thumb = CUIRect();
    // With nothing to scroll or no room for a track, the thumb stays empty.
    if (m_range <= 0 || track <= 0) return;
    // A page of 0 counts as the track's length. Example: track 168, page 100, range 300 gives a
    // thumb of 168*100/400 = 42 pixels.
    const long long page = m_page > 0 ? m_page : track;
    int thumb = static_cast<int>(track * page / (page + m_range));
    // The thumb is at least kMinThumb and at least the bar's thickness, but never longer than the
    // track.
    thumb = std::min(track, std::max(thumb, std::max(static_cast<int>(kMinThumb), cross)));
    // The thumb slides over track minus thumb pixels in proportion to pos/range: continuing the
    // example with 16-pixel buttons and pos 150, it starts 16 + 126*150/300 = 79 pixels from the
    // top.
    const int at = (m_horizontal ? r.left : r.top) + b1 +
                   static_cast<int>(static_cast<long long>(track - thumb) * m_pos / m_range);
    m_thumb = m_horizontal ? CUIRect(at, r.top, at + thumb, r.bottom) : CUIRect(r.left, at, r.right, at + thumb);
}

CScrollBarUI::Part CScrollBarUI::part_at(CUIPoint p) const
{
    // Buttons are tested before the thumb, and any other point on the track counts as before or
    // after the thumb.
    if (!point_in_rect(m_item, p)) return PART_NONE;
    if (point_in_rect(m_button1, p)) return PART_BUTTON1;
    if (point_in_rect(m_button2, p)) return PART_BUTTON2;
    // An empty thumb, as with a zero range, leaves the whole track inert.
    if (rect_is_empty(m_thumb)) return PART_NONE;
    if (point_in_rect(m_thumb, p)) return PART_THUMB;
    const bool before = m_horizontal ? p.x < m_thumb.left : p.y < m_thumb.top;
    return before ? PART_TRACK_BEFORE : PART_TRACK_AFTER;
}

void CScrollBarUI::scroll_to(int pos)
{
    pos = clamp_to(pos, 0, m_range);
    // With an owner, the new position goes to the container along the bar's axis while the other
    // axis stays as it is; m_pos is not compared or changed here.
    if (m_owner)
    {
        const CUISize now = m_owner->get_scroll_pos();
        m_owner->set_scroll_pos(m_horizontal ? CUISize(pos, now.cy) : CUISize(now.cx, pos));
        return;
    }
    // A bar on its own sends "scroll" with the new position only when the position really changed.
    if (pos == m_pos) return;
    set_scroll_pos(pos);
    if (m_manager) m_manager->send_notify(this, L"scroll", static_cast<uintptr_t>(m_pos));
}

void CScrollBarUI::step_held_part(CUIPoint mouse)
{
    // Button2 and the track after the thumb move forward (down or right); the other parts move
    // back.
    const bool forward = m_held == PART_BUTTON2 || m_held == PART_TRACK_AFTER;
    if (m_held == PART_BUTTON1 || m_held == PART_BUTTON2)
    {
        if (m_owner)
        {
            // The owner decides what a line and a page are; the bar's own line size and page count
            // only when it stands alone.
            if (m_horizontal) forward ? m_owner->line_right() : m_owner->line_left();
            else forward ? m_owner->line_down() : m_owner->line_up();
        }
        else
            scroll_to(add_clamped(m_pos, forward ? get_line_size() : -get_line_size(), 0, m_range));
    }
    else if (m_held == PART_TRACK_BEFORE || m_held == PART_TRACK_AFTER)
    {
        // A held track pages until the thumb reaches the pointer.
        if (part_at(mouse) != m_held) return;
        if (m_owner)
        {
            if (m_horizontal) forward ? m_owner->page_right() : m_owner->page_left();
            else forward ? m_owner->page_down() : m_owner->page_up();
        }
        else
        {
            // With no page size set, a page is the track's length in pixels.
            const int page = m_page > 0 ? m_page : track_length();
            scroll_to(add_clamped(m_pos, forward ? page : -page, 0, m_range));
        }
    }
}

void CScrollBarUI::stop_holding()
{
    if (m_held == PART_NONE) return;
    // A thumb hold never starts the repeat timer, so only arrow and track holds kill it.
    if (m_held != PART_THUMB && m_manager) m_manager->kill_timer(this, kRepeatTimerId);
    m_held = PART_NONE;
    // Clearing m_repeating makes the next hold wait the full kRepeatDelay again.
    m_repeating = false;
    invalidate();
}

void CScrollBarUI::handle_event(UIEvent& event)
{
    // With mouse input turned off, mouse events pass to the owning container, or to the base
    // control for a bar on its own.
    if (!is_mouse_enabled() && is_mouse_event(event.type))
    {
        if (m_owner)
            m_owner->handle_event(event);
        else
            CControlUI::handle_event(event);
        return;
    }
    switch (event.type)
    {
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_DBLCLICK:
    {
        if (!is_enabled()) return;
        // Any earlier hold, such as one whose release was lost, is ended first so that its timer
        // stops.
        stop_holding();
        m_held = part_at(event.mouse);
        if (m_held == PART_NONE) return;
        if (m_held == PART_THUMB)
        {
            // The drag is measured from where the thumb was taken and the position at that moment,
            // not from the last move, so rounding does not pile up.
            m_drag_origin = event.mouse;
            m_drag_pos = m_pos;
        }
        else
        {
            // An arrow or track press steps at once, then repeats after kRepeatDelay ms.
            step_held_part(event.mouse);
            if (m_manager) m_manager->set_timer(this, kRepeatTimerId, kRepeatDelay);
        }
        invalidate();
        return;
    }
    case UIEVENT_BUTTONUP:
        stop_holding();
        // Hot is worked out again because the release may be over a different part.
        m_hot = part_at(event.mouse);
        invalidate();
        return;
    case UIEVENT_MOUSEMOVE:
    {
        // A move with the button up means its release went elsewhere: the thumb lets go.
        if (m_held == PART_THUMB && !(event.wparam & MK_LBUTTON)) stop_holding();
        if (m_held == PART_THUMB)
        {
            // Turns the pointer's travel into a position, rounded to nearest. Example: free 126,
            // range 300, pointer moved 10 pixels gives (3000+63)/126 = 24.
            const int thumb = m_horizontal ? m_thumb.width() : m_thumb.height();
            const int free = track_length() - thumb;
            if (free > 0 && m_range > 0)
            {
                const int moved = m_horizontal ? event.mouse.x - m_drag_origin.x : event.mouse.y - m_drag_origin.y;
                const long long delta = static_cast<long long>(moved) * m_range;
                scroll_to(add_clamped(m_drag_pos, (delta >= 0 ? delta + free / 2 : delta - free / 2) / free, 0, m_range));
            }
            return;
        }
        // Hover is tracked only while nothing is held, so a held part keeps its pushed look.
        if (m_held == PART_NONE)
        {
            const Part hot = part_at(event.mouse);
            if (hot != m_hot)
            {
                m_hot = hot;
                invalidate();
            }
        }
        return;
    }
    case UIEVENT_MOUSEENTER:
        m_hot = part_at(event.mouse);
        invalidate();
        return;
    case UIEVENT_MOUSELEAVE:
        m_hot = PART_NONE;
        invalidate();
        return;
    case UIEVENT_TIMER:
        // Ticks from other timer ids, or ticks that arrive after a hold ended or during a thumb
        // drag, are ignored.
        if (event.wparam != kRepeatTimerId || m_held == PART_NONE || m_held == PART_THUMB) return;
        // On the first tick the timer is set again, from the initial delay to the shorter
        // kRepeatInterval.
        if (!m_repeating && m_manager)
        {
            m_repeating = true;
            m_manager->kill_timer(this, kRepeatTimerId);
            m_manager->set_timer(this, kRepeatTimerId, kRepeatInterval);
        }
        step_held_part(event.mouse);
        return;
    case UIEVENT_SCROLLWHEEL:
    case UIEVENT_KEYDOWN:
    case UIEVENT_KEYUP:
    case UIEVENT_CHAR:
        // The owner scrolls by lines and pages; a bar by itself by its own line size.
        if (m_owner)
        {
            m_owner->handle_event(event);
            return;
        }
        if (event.type == UIEVENT_SCROLLWHEEL)
        {
            // A bar on its own moves one line back when the low word of wparam is 0, and one line
            // forward for any other value.
            scroll_to(add_clamped(m_pos, LOWORD(event.wparam) == 0 ? -get_line_size() : get_line_size(), 0, m_range));
            return;
        }
        break;
    case UIEVENT_KILLFOCUS:
        // Losing focus ends a hold, and the event still goes on to the base control.
        stop_holding();
        break;
    default:
        break;
    }
    CControlUI::handle_event(event);
}

void CScrollBarUI::apply_attribute(const wchar_t* name, const wchar_t* value)
{
    using namespace attr;
    // A null value is read as an empty string.
    if (!value) value = L"";
    struct PartImages
    {
        const wchar_t* prefix;
        CUIString* images;
    } const parts[] = {
        {L"button1", m_button1_images}, {L"button2", m_button2_images}, {L"thumb", m_thumb_images},
        {L"rail", m_rail_images},       {L"bk", m_bk_images},
    };
    // A name made of a part prefix and a state suffix sets one image: "thumbhotimage" splits into
    // "thumb" and "hotimage" and sets m_thumb_images[1]. A name no longer than its prefix, or one
    // with an unknown suffix such as "bkimage", falls through to the attributes below.
    if (name)
        for (const PartImages& part : parts)
        {
            const size_t n = std::wcslen(part.prefix);
            if (std::wcslen(name) <= n || compare_no_case(CUIString(name, static_cast<int>(n)), part.prefix) != 0)
                continue;
            const int state = image_state_of(name + n);
            if (state < 0) continue;
            part.images[state] = value;
            invalidate();
            return;
        }
    if (equals_no_case(name, L"hor"))
        set_horizontal(read_bool(value));
    else if (equals_no_case(name, L"linesize"))
        set_line_size(static_cast<int>(read_int(value)));
    else if (equals_no_case(name, L"range"))
        set_scroll_range(static_cast<int>(read_int(value)));
    else if (equals_no_case(name, L"value"))
        set_scroll_pos(static_cast<int>(read_int(value)));
    else if (equals_no_case(name, L"showbutton1"))
    {
        // Showing or hiding a button changes the track, so the parts are placed again.
        m_show_button1 = read_bool(value);
        place_parts();
    }
    else if (equals_no_case(name, L"showbutton2"))
    {
        m_show_button2 = read_bool(value);
        place_parts();
    }
    else
        CControlUI::apply_attribute(name, value);
}

uint32_t CScrollBarUI::part_state(Part part) const
{
    // Disabled overrides everything. For PART_NONE the whole bar counts as pushed while any part
    // is held, and as hot while any part is hot.
    if (!is_enabled()) return UISTATE_DISABLED;
    if (part == PART_NONE)   // the bar as a whole
        return m_held != PART_NONE ? UISTATE_PUSHED : m_hot != PART_NONE ? UISTATE_HOT : 0;
    if (m_held == part) return UISTATE_PUSHED;
    // Only the held part looks pushed, and no part looks hot while another part is held.
    if (m_hot == part && m_held == PART_NONE) return UISTATE_HOT;
    return 0;
}

const CUIString& CScrollBarUI::state_image(const CUIString images[4], Part part) const
{
    const CUIString& image = images[state_index(part_state(part))];
    // An empty state image falls back to the normal one, which may itself be empty.
    return image.is_empty() ? images[0] : image;
}

bool CScrollBarUI::draw_part(HDC dc, const CUIRect& rect, const CUIString& image)
{
    // A false result means nothing was drawn, so the caller can paint the plain look instead.
    if (image.is_empty() || !m_manager || rect_is_empty(rect)) return false;
    CUIRect paint;
    // An image lying outside the area being painted counts as drawn, so no fallback is painted
    // there either.
    if (!intersect_rect(paint, m_paint_rect, rect)) return true;
    return CSkinRenderer::draw_image_string(dc, m_manager, rect, paint, image, nullptr);
}

void CScrollBarUI::paint_back_image(HDC dc)
{
    // A bk state image replaces both the base background and the plain track.
    if (draw_part(dc, m_item, state_image(m_bk_images, PART_NONE))) return;
    CControlUI::paint_back_image(dc);
    // A plain bar draws its track unless the skin gave it a background of its own.
    if (m_thumb_images[0].is_empty() && m_back_color == 0 && m_back_image.is_empty())
        CSkinRenderer::draw_color(dc, m_item, kPlainTrack);
}

void CScrollBarUI::paint_plain_button(HDC dc, const CUIRect& rect, Part part)
{
    CSkinRenderer::draw_color(dc, rect, kPlainButton[state_index(part_state(part))]);
    // A triangle pointing away from the track, drawn one row (or column) at a time.
    const int size = std::max(2, std::min(rect.width(), rect.height()) / 4);
    const int cx = (rect.left + rect.right) / 2, cy = (rect.top + rect.bottom) / 2;
    const uint32_t colour = is_enabled() ? kPlainArrow : kPlainArrowDisabled;
    const bool towards_start = part == PART_BUTTON1;
    for (int i = 0; i < size; ++i)
    {
        const int half = towards_start ? i : size - 1 - i;
        if (m_horizontal)
        {
            const int x = cx - size / 2 + i;
            CSkinRenderer::draw_color(dc, CUIRect(x, cy - half, x + 1, cy + half + 1), colour);
        }
        else
        {
            const int y = cy - size / 2 + i;
            CSkinRenderer::draw_color(dc, CUIRect(cx - half, y, cx + half + 1, y + 1), colour);
        }
    }
}

void CScrollBarUI::paint_state_image(HDC dc)
{
    // Whether the bar is plain depends only on the normal thumb image.
    const bool plain = m_thumb_images[0].is_empty();
    // Each shown button uses its state image, or the plain button when draw_part reports that
    // nothing was drawn.
    if (!rect_is_empty(m_button1) && !draw_part(dc, m_button1, state_image(m_button1_images, PART_BUTTON1)))
        paint_plain_button(dc, m_button1, PART_BUTTON1);
    if (!rect_is_empty(m_button2) && !draw_part(dc, m_button2, state_image(m_button2_images, PART_BUTTON2)))
        paint_plain_button(dc, m_button2, PART_BUTTON2);
    if (rect_is_empty(m_thumb)) return;
    if (plain)
        CSkinRenderer::draw_color(dc, m_thumb, kPlainThumb[state_index(part_state(PART_THUMB))]);
    else
        draw_part(dc, m_thumb, state_image(m_thumb_images, PART_THUMB));
    // The rail image is drawn over the thumb in both cases and uses the thumb's state.
    draw_part(dc, m_thumb, state_image(m_rail_images, PART_THUMB));
}

} // namespace Lomar
