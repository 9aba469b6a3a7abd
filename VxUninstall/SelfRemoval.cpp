#include "SelfRemoval.h"

#include "InstallRecord.h"
#include "SetupPaths.h"

#include <windows.h>

#include <cwchar>
#include <string>

const wchar_t kFinishSwitch[] = L"--finish";

namespace {
const wchar_t kProgramName[] = L"VXUnInstall.exe";

bool ParseNumber(const wchar_t* text, uintptr_t limit, uintptr_t* value)
{
    if (text == nullptr || *text == 0 || wcslen(text) > 20) return false;
    uintptr_t v = 0;
    for (const wchar_t* p = text; *p; ++p)
    {
        if (*p < L'0' || *p > L'9') return false;
        uintptr_t digit = uintptr_t(*p - L'0');
        if (v > (limit - digit) / 10) return false;
        v = v * 10 + digit;
    }
    *value = v;
    return true;
}

// A folder of a local drive: "X:\" and at least one more part, nothing relative.
bool IsAbsoluteFolder(const CUIString& path)
{
    if (path.length() < 4 || path.length() > 32000 || path[1] != L':' || path[2] != L'\\') return false;
    wchar_t drive = path[0];
    if (!((drive >= L'A' && drive <= L'Z') || (drive >= L'a' && drive <= L'z'))) return false;
    return IsConfinedRelativePath(std::wstring(path.data() + 3));
}

CUIString ParentOf(const CUIString& path)
{
    int cut = path.reverse_find(L'\\');
    return cut > 2 ? path.left(cut) : CUIString();
}

// A unique name for the copy in the temporary folder.
CUIString CopyName()
{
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
    CUIString copy = CopyName();
    if (copy.is_empty() || !CopyFileW(program, copy, TRUE)) return false;

    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    // Deleted when its last handle closes: the finisher inherits this one and holds it to its end.
    HANDLE copyHandle = CreateFileW(copy, GENERIC_READ | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE, &inherit,
                                    OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    HANDLE self = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &self, SYNCHRONIZE, TRUE, 0))
    {
        if (copyHandle != INVALID_HANDLE_VALUE) CloseHandle(copyHandle);
        else DeleteFileW(copy);
        return false;
    }
    uintptr_t copyValue = copyHandle == INVALID_HANDLE_VALUE ? 0 : reinterpret_cast<uintptr_t>(copyHandle);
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

bool ParseFinisherArgs(int argc, wchar_t** argv, FinisherArgs* out)
{
    if (argc != 6 || argv == nullptr || wcscmp(argv[1], kFinishSwitch) != 0) return false;
    uintptr_t levels = 0;
    if (!ParseNumber(argv[2], UINTPTR_MAX, &out->process) || !ParseNumber(argv[3], UINTPTR_MAX, &out->copy) ||
        !ParseNumber(argv[4], uintptr_t(kMaxRecordParents + 1), &levels))
        return false;
    out->folderLevels = int(levels);
    out->installDir = argv[5];
    return IsAbsoluteFolder(out->installDir);
}

int RunFinisher(const FinisherArgs& args)
{
    HANDLE uninstaller = reinterpret_cast<HANDLE>(args.process);
    if (args.process != 0) WaitForSingleObject(uninstaller, 5 * 60 * 1000);

    // The uninstaller's file is free once its process is gone; the system may take a moment to
    // let go of the image.
    CUIString program = ExtendedPath(JoinPath(args.installDir, kProgramName));
    bool removed = false;
    for (int attempt = 0; attempt < 50 && !removed; ++attempt)
    {
        removed = DeleteFileW(program) || GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND;
        if (!removed) Sleep(100);
    }
    // The install folder, and the levels above it the installer made, each only when empty.
    // A junction or a symbolic link on the way is the user's, never the installer's: the walk ends there.
    CUIString folder = args.installDir;
    for (int level = 0; level < args.folderLevels && !folder.is_empty(); ++level)
    {
        const DWORD attributes = GetFileAttributesW(ExtendedPath(folder));
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) break;
        if (!RemoveDirectoryW(ExtendedPath(folder)) && GetLastError() != ERROR_FILE_NOT_FOUND &&
            GetLastError() != ERROR_PATH_NOT_FOUND)
            break;
        folder = ParentOf(folder);
    }
    // The inherited handle of the copy closes with this process, and the copy goes with it. A
    // system that keeps the file while the image is still mapped at that moment deletes it at the
    // next restart instead (where the user may ask for that: an administrator); a rename of a file
    // that is gone by then is skipped.
    wchar_t self[MAX_PATH] = {};
    DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
    if (n > 0 && n < MAX_PATH) MoveFileExW(self, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    return removed ? 0 : kFinisherFailed;
}
