#include "InstallSettings.h"

#include "InstallRecordFile.h"
#include "SetupPaths.h"

#include <windows.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <direct.h>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Exists before WinMain runs, so that the first GetInstallSettings from any thread is safe.
std::mutex g_settingsGuard;
CVXInstallSettings* g_settings = nullptr;

const wchar_t kProductFolder[] = L"Kestvane";

} // namespace

// Nothing is created here: the install folder comes into being when the installation starts.
// Where the product is installed already, the options page offers that folder, as users of
// other installers expect.
CVXInstallSettings::CVXInstallSettings()
{
    baseDir = GetDefaultBaseDir();
    CUIString existing = ExistingInstallation();
    const int slash = existing.reverse_find(L'\\');
    if (slash > 0 && existing.mid(slash + 1).compare_no_case(kProductFolder) == 0) baseDir = existing.left(slash);
}

CVXInstallSettings& GetInstallSettings()
{
    std::lock_guard<std::mutex> lock(g_settingsGuard);
    if (g_settings == nullptr)
    {
        // Lives until the process ends; the worker may still report while statics are torn down.
        static CVXInstallSettings settings;
        g_settings = &settings;
    }
    return *g_settings;
}

CUIString InstallDirFor(const wchar_t* baseDir) { return JoinPath(baseDir, kProductFolder); }

CUIString GetInstallDir() { return InstallDirFor(GetInstallSettings().baseDir); }

namespace {
unsigned long OwnModuleFileName(wchar_t* buffer, unsigned long size)
{
    return GetModuleFileNameW(nullptr, buffer, size);
}
} // namespace

CUIString GetModuleDir() { return ModuleDirFrom(&OwnModuleFileName); }

CUIString ModuleDirFrom(ModuleFileNameFn moduleFileName)
{
    // A module path can exceed MAX_PATH: grow the buffer instead of working on a cut path.
    std::vector<wchar_t> buffer(MAX_PATH, L'\0');
    for (;;)
    {
        unsigned long n = moduleFileName(buffer.data(), (unsigned long)buffer.size());
        if (n == 0) return CUIString();
        if (n < buffer.size()) break;
        if (buffer.size() >= 32768) return CUIString();
        buffer.assign(buffer.size() * 2, L'\0');
    }
    CUIString path(buffer.data());
    int slash = path.reverse_find(L'\\');
    if (slash < 0) return CUIString();
    return path.left(slash);
}

CUIString GetSpecialFolder(int csidl)
{
    wchar_t buffer[MAX_PATH] = {};
    if (!SHGetSpecialFolderPathW(nullptr, buffer, csidl, FALSE)) return CUIString();
    return CUIString(buffer);
}

CUIString GetDefaultBaseDir()
{
    CUIString dir = GetSpecialFolder(CSIDL_PROGRAM_FILES);
    dir += L"\\";
    dir += kProductFolder;
    return dir;
}

CUIString GetLogDir()
{
    CUIString dir = GetSpecialFolder(CSIDL_LOCAL_APPDATA);
    dir += L"\\Kestvane\\data";
    dir += L"\\";
    dir += L"Kestvanelog";
    return dir;
}

int CreateDirectories(const wchar_t* path)
{
    if (path == nullptr || path[0] == L'\0') return 0;
    // A private copy of any length: a long path is never cut into a wrongly named folder;
    // levels the file system refuses simply fail, as every failure here does.
    std::vector<wchar_t> buffer(path, path + wcslen(path));
    wchar_t last = buffer.back();
    if (last != L'\\' && last != L'/') buffer.push_back(L'/');
    buffer.push_back(L'\0');
    for (size_t i = 0; buffer[i] != L'\0'; ++i)
    {
        if (buffer[i] != L'\\' && buffer[i] != L'/') continue;
        buffer[i] = L'\0';
        if (i > 0 && !PathFileExistsW(buffer.data())) _wmkdir(buffer.data());
        buffer[i] = L'/';
    }
    return 0;
}

bool CreateFolderChain(const wchar_t* path, std::vector<CUIString>* created, CUIString* failedLevel, uint32_t* error)
{
    if (path == nullptr || path[0] == L'\0')
    {
        if (error) *error = ERROR_INVALID_NAME;
        return false;
    }
    std::wstring full(path);
    // The root (a drive, a share) is never created; it exists or the first level fails.
    const wchar_t* afterRoot = PathSkipRootW(path);
    size_t start = afterRoot ? size_t(afterRoot - path) : 0;
    for (size_t i = start; i <= full.size(); ++i)
    {
        bool end = i == full.size();
        if (!end && full[i] != L'\\' && full[i] != L'/') continue;
        // Empty components (a doubled or trailing separator) name no level of their own.
        if (i == start || full[i - 1] == L'\\' || full[i - 1] == L'/') continue;
        std::wstring level = full.substr(0, i);
        DWORD attributes = GetFileAttributesW(level.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
        DWORD status = ERROR_SUCCESS;
        if (attributes != INVALID_FILE_ATTRIBUTES) status = ERROR_DIRECTORY;  // a file holds the name
        else if (!CreateDirectoryW(level.c_str(), nullptr)) status = GetLastError();
        if (status != ERROR_SUCCESS)
        {
            if (failedLevel) *failedLevel = level.c_str();
            if (error) *error = status;
            return false;
        }
        if (created) created->push_back(CUIString(level.c_str()));
    }
    return true;
}

CUIString NearestExistingFolder(const wchar_t* path)
{
    std::wstring folder(path ? path : L"");
    while (!folder.empty())
    {
        DWORD attributes = GetFileAttributesW(folder.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            return CUIString(folder.c_str());
        size_t slash = folder.find_last_of(L"\\/");
        if (slash == std::wstring::npos) break;
        std::wstring parent = folder.substr(0, slash);
        // "C:" alone names the current folder of drive C:, not its root.
        if (parent.size() == 2 && parent[1] == L':') parent += L'\\';
        if (parent == folder) break;  // a root that does not exist
        folder = parent;
    }
    return CUIString();
}

void RemoveEmptyFolders(const std::vector<CUIString>& folders)
{
    // RemoveDirectoryW refuses a folder that holds anything, which is exactly the test wanted.
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) RemoveDirectoryW(*it);
}
