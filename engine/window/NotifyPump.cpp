/*
 * Routes a UI notification to member-function handlers listed in static tables chained through a
 * base pointer, after first offering it to other pumps registered under a name. notify_pump
 * gathers every pump whose registered name matches the message's virtual_wnd, ignoring case, and
 * lets each try loop_dispatch; the first that handles the message ends delivery, and otherwise
 * this pump's own tables are tried. loop_dispatch walks the map from get_message_map and then each
 * base map, preferring an entry bound to the sender's name over one with no control name. A
 * subclass supplies its own table by overriding get_message_map.
 */
#include "window/NotifyPump.h"

#include "controls/ControlUI.h"
#include "core/UIPtrArray.h"
#include "core/UIText.h"

namespace Lomar {

namespace {
// The list holds only the end marker, so the base pump's table matches no message.
const NotifyMapEntry kNoEntries[] = {VX_NOTIFY_END};
} // namespace

// With a null base the walk in loop_dispatch stops after this table.
const NotifyMap CNotifyPump::s_message_map = {nullptr, kNoEntries};

const NotifyMap* CNotifyPump::get_message_map() const { return &s_message_map; }

bool CNotifyPump::add_virtual_wnd(const wchar_t* name, CNotifyPump* pump)
{
    // A null name, or one that find already reports, is refused with false, so an earlier pump is
    // never replaced.
    if (!name || m_virtual_wnds.find(name, false)) return false;
    return m_virtual_wnds.insert(name, pump);
}

bool CNotifyPump::remove_virtual_wnd(const wchar_t* name)
{
    // Returns false for a null name or a name not registered, without calling remove.
    if (!name || !m_virtual_wnds.find(name, false)) return false;
    return m_virtual_wnds.remove(name);
}

void CNotifyPump::notify_pump(UINotify& msg)
{
    if (!msg.virtual_wnd.is_empty())
    {
        // The pumps registered under the name in any letter case, gathered first: a handler
        // may register or remove pumps while it runs.
        CUIPtrArray pumps;
        m_virtual_wnds.for_each([&](const wchar_t* key, void* pump) {
            if (pump && equals_no_case(key, msg.virtual_wnd)) pumps.add(pump);
            return true;
        });
        for (int i = 0; i < pumps.size(); ++i)
            if (static_cast<CNotifyPump*>(pumps[i])->loop_dispatch(msg)) return;
    }
    loop_dispatch(msg);
}

bool CNotifyPump::loop_dispatch(UINotify& msg)
{
    // A message without a sender gets an empty name, so only entries with no control name can
    // match it.
    CUIString sender_name = msg.sender ? msg.sender->get_name() : CUIString();
    for (const NotifyMap* map = get_message_map(); map; map = map->base)
    {
        const NotifyMapEntry* chosen = nullptr;
        const NotifyMapEntry* any = nullptr;
        // The scan runs to the NOTIFY_SIG_END marker. A named entry is taken only when the name
        // equals the sender's, and that ends the scan; a nameless entry is kept as a fallback, the
        // last one seen winning. Example: entries {click,"ok"} and {click,""} with sender "cancel"
        // choose the second.
        for (const NotifyMapEntry* e = map->entries; e->signature != NOTIFY_SIG_END; ++e)
        {
            if (msg.type != e->type) continue;
            if (e->control && *e->control)
            {
                if (sender_name == e->control)
                {
                    chosen = e;
                    break;
                }
            }
            else
                any = e;
        }
        if (!chosen) chosen = any;
        // A table with no matching entry passes the walk on to its base table.
        if (!chosen) continue;
        // An entry whose signature is neither form ends the whole walk unhandled, without trying
        // the base tables.
        if (chosen->signature == NOTIFY_SIG_PARAMS)
            (this->*(chosen->on_params))(msg.wparam, msg.lparam);
        else if (chosen->signature == NOTIFY_SIG_RECORD)
            (this->*(chosen->on_record))(msg);
        else
            return false;
        return true;
    }
    return false;
}

} // namespace Lomar
