#include "Shortcuts.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <cstdio>
#include <cwchar>
#include <vector>

namespace {

// Releases a COM interface on every path out of a routine.
template <typename I>
struct ComRef
{
    I* p = nullptr;
    ~ComRef()
    {
        if (p) p->Release();
    }
};

// The short (8.3) form when the file system has one, else the path as given.
std::vector<wchar_t> ShortFormWhenAny(const wchar_t* path)
{
    std::vector<wchar_t> longForm(path, path + wcslen(path) + 1);
    DWORD needed = GetShortPathNameW(path, nullptr, 0);
    if (needed == 0) return longForm;
    std::vector<wchar_t> shortForm(needed, L'\0');
    DWORD got = GetShortPathNameW(path, shortForm.data(), needed);
    if (got == 0 || got >= needed) return longForm;
    return shortForm;
}

// True when the text survives the ANSI code page unchanged: no character is replaced by "?"
// nor mapped to a look-alike ("Ｇ" to "G").
bool FitsAnsiCodePage(const wchar_t* text)
{
    BOOL usedDefault = FALSE;
    int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text, -1, nullptr, 0, nullptr, &usedDefault);
    return n > 0 && !usedDefault;
}

// The target as the link stores it. A link keeps, beside the target's identity, a copy of its
// path in the ANSI code page, and some shells start the program from that copy: a path outside
// that code page is stored in its short (8.3) form, which names the same file in plain ASCII.
std::vector<wchar_t> TargetLocation(const wchar_t* target)
{
    if (FitsAnsiCodePage(target)) return std::vector<wchar_t>(target, target + wcslen(target) + 1);
    return ShortFormWhenAny(target);
}

// Joins folder, separator, name and ending into a MAX_PATH buffer. A path that does not fit
// is refused rather than cut: a cut path would write a link under a wrong name.
bool JoinMenuPath(wchar_t (&buffer)[MAX_PATH], const wchar_t* folder, const wchar_t* sep,
                  const wchar_t* name, const wchar_t* ending)
{
    CUIString path(folder);
    path += sep;
    path += name;
    path += ending;
    if (path.length() >= MAX_PATH) return false;
    wcscpy(buffer, path);
    return true;
}

} // namespace

bool CreateShortcut(const wchar_t* target, const wchar_t* workingDir, const wchar_t* description,
                    const wchar_t* iconPath, int iconIndex, const wchar_t* linkPath)
{
    ComRef<IShellLinkW> link;
    HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_ALL, IID_IShellLinkW,
                                  reinterpret_cast<void**>(&link.p));
    printf("%lx\n", static_cast<unsigned long>(hr));
    if (FAILED(hr))
    {
        printf("ERRO 1\n");
        return false;
    }
    std::vector<wchar_t> path = TargetLocation(target ? target : L"");
    link.p->SetPath(path.data());
    link.p->SetDescription(description);
    std::vector<wchar_t> icon = ShortFormWhenAny(iconPath ? iconPath : L"");
    link.p->SetIconLocation(icon.data(), iconIndex);
    link.p->SetWorkingDirectory(workingDir);

    ComRef<IPersistFile> file;
    hr = link.p->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file.p));
    if (FAILED(hr))
    {
        printf("ERRO 2\n");
        return false;
    }
    return SUCCEEDED(file.p->Save(linkPath, TRUE));
}

ProgramsShortcuts CreateProgramsShortcuts(int programsCsidl, const wchar_t* target, const wchar_t* uninstaller,
                                          const wchar_t* workingDir, const wchar_t* name, CInstallJournal* journal)
{
    ProgramsShortcuts made;
    LPITEMIDLIST items = nullptr;
    if (SHGetSpecialFolderLocation(nullptr, programsCsidl, &items) != S_OK) return made;
    wchar_t programs[MAX_PATH] = {};
    BOOL resolved = SHGetPathFromIDListW(items, programs);
    CoTaskMemFree(items);
    if (!resolved) return made;

    wchar_t folder[MAX_PATH] = {};
    if (!JoinMenuPath(folder, programs, L"\\", name, L"")) return made;
    made.folder = folder;
    if (!PathFileExistsW(folder))
    {
        if (journal) journal->AddMenuFolder(folder);
        made.folderCreated = CreateDirectoryW(folder, nullptr) != FALSE;
        SHChangeNotify(SHCNE_CREATE | SHCNE_INTERRUPT, SHCNF_PATHW | SHCNF_FLUSH, folder, nullptr);
    }

    auto noteLink = [journal](const wchar_t* link) {
        if (journal) journal->AddLink(link, PathFileExistsW(link) != FALSE);
    };
    wchar_t link[MAX_PATH] = {};
    if (JoinMenuPath(link, folder, L"\\", name, L".lnk"))
    {
        noteLink(link);
        if (CreateShortcut(target, workingDir, name, target, 0, link)) made.links.push_back(CUIString(link));
    }
    if (JoinMenuPath(link, folder, L"\\卸载", name, L".lnk"))
    {
        noteLink(link);
        if (CreateShortcut(uninstaller, workingDir, name, uninstaller, 0, link)) made.links.push_back(CUIString(link));
        SHChangeNotify(SHCNE_CREATE | SHCNE_INTERRUPT, SHCNF_PATHW | SHCNF_FLUSH, link, nullptr);
    }
    return made;
}

CUIString GetDesktopDirectory()
{
    wchar_t buffer[MAX_PATH] = {};
    if (!SHGetSpecialFolderPathW(nullptr, buffer, CSIDL_DESKTOPDIRECTORY, FALSE)) return CUIString();
    return CUIString(buffer);
}
