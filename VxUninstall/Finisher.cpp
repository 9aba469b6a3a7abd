#include "Finisher.h"

#include "EmptyFolders.h"

#include <windows.h>

#include <cwchar>

const wchar_t kFinishSwitch[] = L"--finish";

namespace {
const wchar_t kExtendedPrefix[] = L"\\\\?\\";
const size_t kPrefixLength = 4;
// The "\\?\" form of the install folder, a separator and a program's name.
const size_t kMaxFinisherPath = kPrefixLength + kMaxFinisherFolder + 1 + 64;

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
bool IsAbsoluteFolder(const wchar_t* path)
{
    const size_t length = wcslen(path);
    if (length < 4 || length > kMaxFinisherFolder || path[1] != L':' || path[2] != L'\\') return false;
    const wchar_t drive = path[0];
    if (!((drive >= L'A' && drive <= L'Z') || (drive >= L'a' && drive <= L'z'))) return false;
    return IsConfinedRelativePath(path + 3, length - 3);
}

// `out` becomes "\\?\" + folder + "\" + name. The folder was checked to fit.
void ExtendedPath(const wchar_t* folder, const wchar_t* name, wchar_t (&out)[kMaxFinisherPath])
{
    wcscpy(out, kExtendedPrefix);
    wcscat(out, folder);
    wcscat(out, L"\\");
    wcscat(out, name);
}

bool Gone(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// The file is free once the process that ran it is gone; the system may take a moment to let go
// of the image.
bool DeleteProgram(const wchar_t* installDir, const wchar_t* name)
{
    static wchar_t path[kMaxFinisherPath];
    ExtendedPath(installDir, name, path);
    for (int attempt = 0; attempt < 50; ++attempt)
    {
        if (DeleteFileW(path) || Gone(GetLastError())) return true;
        Sleep(100);
    }
    return false;
}
} // namespace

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
    if (args.process != 0) WaitForSingleObject(reinterpret_cast<HANDLE>(args.process), 5 * 60 * 1000);

    const bool removed = DeleteProgram(args.installDir, kUninstallerProgramName);
    DeleteProgram(args.installDir, kFinisherProgramName);
    RemoveEmptyFolders(args.installDir, args.folderLevels);

    // The inherited handle of the copy closes with this process, and the copy goes with it. A
    // system that keeps the file while the image is still mapped at that moment deletes it at the
    // next restart instead (where the user may ask for that: an administrator); a rename of a file
    // that is gone by then is skipped.
    wchar_t self[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
    if (n > 0 && n < MAX_PATH) MoveFileExW(self, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    return removed ? 0 : kFinisherFailed;
}
