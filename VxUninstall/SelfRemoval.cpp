/*
 * Copies the finisher that ships beside the uninstaller into the temporary folder under a unique
 * name, then starts that copy. The copy gets two inherited handles: one to this process, which it
 * waits on, and one that deletes the copy on close. Both handles travel as decimal numbers on the
 * command line, in the order ParseFinisherArgs checks.
 */
#include "SelfRemoval.h"

#include "Finisher.h"
#include "SetupPaths.h"

#include <windows.h>

#include <string>

namespace {
// A unique name for the copy in the temporary folder.
CUIString CopyName()
{
    // GetTempPathW returns the length without the terminator, or the size it needs when the buffer
    // is too small. A result above MAX_PATH therefore means no usable path, and the empty name
    // makes StartFinisher give up.
    wchar_t temp[MAX_PATH + 1] = {};
    DWORD n = GetTempPathW(MAX_PATH + 1, temp);
    if (n == 0 || n > MAX_PATH) return CUIString();
    CUIString name;
    name.format(L"%sOstrelUninstall-%lu-%lu.exe", temp, GetCurrentProcessId(), GetTickCount());
    return name;
}
} // namespace

bool StartFinisher(const CUIString& program, const CUIString& installDir, bool removeFolder, int parents)
{
    const int slash = program.reverse_find(L'\\');
    if (slash < 0) return false;
    const CUIString finisher = program.left(slash + 1) + kFinisherProgramName;
    CUIString copy = CopyName();
    if (copy.is_empty() || !CopyFileW(ExtendedPath(finisher), copy, TRUE)) return false;

    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    // Deleted when its last handle closes: the finisher inherits this one and holds it to its end.
    HANDLE copyHandle = CreateFileW(copy, GENERIC_READ | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE, &inherit,
                                    OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    HANDLE self = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &self, SYNCHRONIZE, TRUE, 0))
    {
        // Closing the delete-on-close handle removes the copy; when there is no such handle, the
        // copy is deleted by name.
        if (copyHandle != INVALID_HANDLE_VALUE) CloseHandle(copyHandle);
        else DeleteFileW(copy);
        return false;
    }
    uintptr_t copyValue = copyHandle == INVALID_HANDLE_VALUE ? 0 : reinterpret_cast<uintptr_t>(copyHandle);
    // The levels follow the finisher's rule: removeFolder with parents 2 sends 3, and without
    // removeFolder it sends 0.
    std::wstring line = L"\"" + std::wstring(copy.data()) + L"\" " + kFinishSwitch + L" " +
                        std::to_wstring(reinterpret_cast<uintptr_t>(self)) + L" " + std::to_wstring(copyValue) + L" " +
                        std::to_wstring(removeFolder ? 1 + parents : 0) + L" \"" + installDir.data() + L"\"";
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, temp);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    // Started in the temporary folder: a working folder inside the install folder would hold it.
    BOOL started = CreateProcessW(copy, &line[0], nullptr, nullptr, TRUE, 0, nullptr, temp, &startup, &info);
    // The child holds its own inherited handles, so the copy lives until the finisher ends.
    CloseHandle(self);
    if (copyHandle != INVALID_HANDLE_VALUE) CloseHandle(copyHandle);
    if (!started)
    {
        DeleteFileW(copy);
        return false;
    }
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return true;
}
