// CPaintManagerUI: the window's MSAA object and the WinEvents that tell listeners what changed.
#include <windows.h>

#include <oleacc.h>

#include <vector>

#include "controls/AccessibleInfo.h"
#include "controls/ControlUI.h"
#include "window/AccessibleWindow.h"
#include "window/OleaccFunctions.h"
#include "window/PaintManagerUI.h"

namespace Lomar {

bool CPaintManagerUI::handle_get_object(WPARAM wparam, LPARAM lparam, LRESULT& result)
{
    // The object id arrives as a DWORD in lparam; on 64-bit it is not sign-extended.
    if (static_cast<DWORD>(lparam) != static_cast<DWORD>(OBJID_CLIENT) || !m_window) return false;
    const LresultFromObjectFn lresult_from_object = oleacc_functions().lresult_from_object;
    if (!lresult_from_object) return false;   // the system's own client object answers instead
    if (!m_accessible) m_accessible = new CAccessibleWindow(this);
    result = lresult_from_object(__uuidof(IAccessible), wparam, static_cast<IAccessible*>(m_accessible));
    return true;
}

void CPaintManagerUI::release_accessible()
{
    if (!m_accessible) return;
    m_accessible->detach();
    m_accessible->Release();
    m_accessible = nullptr;
}

void CPaintManagerUI::notify_accessible(CControlUI* control, DWORD event)
{
    if (!m_window || !m_root || !control) return;
    std::vector<CControlUI*> items;
    collect_accessible(m_root, items);
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i] == control)
        {
            NotifyWinEvent(event, m_window, OBJID_CLIENT, static_cast<LONG>(i + 1));
            return;
        }
}

} // namespace Lomar
