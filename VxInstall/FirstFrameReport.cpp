/*
 * Registers a one-shot frame hook that sets the named event, read from the environment, at the
 * first frame.
 */
#include "FirstFrameReport.h"

#include <windows.h>

void ReportFirstFrame(Lomar::CPaintManagerUI& manager)
{
    wchar_t name[MAX_PATH];
    const DWORD n = GetEnvironmentVariableW(L"VX_FIRST_FRAME_EVENT", name, MAX_PATH);
    // An unset variable or a name too long for the buffer leaves nothing registered.
    if (n == 0 || n >= MAX_PATH) return;
    HANDLE event = OpenEventW(EVENT_MODIFY_STATE, FALSE, name);
    if (!event) return;
    manager.frame_hooks.add([event](Lomar::CUIRect&) mutable {
        if (event)
        {
            SetEvent(event);
            CloseHandle(event);
            event = nullptr;
        }
        return true;
    });
}
