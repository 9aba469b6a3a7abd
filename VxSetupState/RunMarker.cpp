/*
 * Keeps one registry value per setup process so that a later start can find runs that died before
 * their journal or entry existed. WriteRunMarker stores it under HKLM or, failing that, HKCU, and
 * DeleteRunMarker removes it from both and prunes the keys once they are empty. ReadRunMarkers
 * returns the markers whose writer no longer runs. SettleRunMarkers removes each such marker's
 * empty chain folders and then its value.
 */
#include "RunMarker.h"

#include "EmptyFolders.h"
#include "JournalRecovery.h"
#include "SetupPaths.h"

#include <cwchar>
#include <string>

const wchar_t kRunMarkerKey[] = L"SOFTWARE\\Kestvane\\SetupRuns";

namespace {

const wchar_t kMarkerParentKey[] = L"SOFTWARE\\Kestvane";
const wchar_t kSeparator = L'|';
const DWORD kMaxMarkerChars = 2 * 32767 + 2;  // two paths of any length and the separator

uint64_t StartTimeOf(HANDLE process)
{
    FILETIME created{}, exited{}, kernel{}, user{};
    // The creation time as one 64-bit number; 0 when the times cannot be read.
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
    return (uint64_t(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

CUIString MarkerName(DWORD pid, uint64_t start)
{
    CUIString name;
    // Example: pid 1234 started at 0x0000000100000002 gives "1234-0000000100000002"; both halves
    // are padded to eight hex digits, so the name comes out the same each time it is rebuilt from
    // the same process.
    name.format(L"%lu-%08lx%08lx", (unsigned long)pid, (unsigned long)(start >> 32), (unsigned long)(start & 0xffffffffu));
    return name;
}

CUIString OwnMarkerName() { return MarkerName(GetCurrentProcessId(), StartTimeOf(GetCurrentProcess())); }

// Whether the process that wrote the marker `name` still runs: the same id, started at the
// same time, not ended.
bool OwnerRuns(const CUIString& name)
{
    const int dash = name.find(L'-');
    if (dash <= 0) return false;
    const DWORD pid = DWORD(wcstoul(name.left(dash).data(), nullptr, 10));
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (process == nullptr) return false;
    DWORD code = 0;
    // Rebuilding the name from the live process's own start time tells a recycled id apart: a new
    // process with the old id has another start time, so another name.
    const bool runs = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE &&
                      MarkerName(pid, StartTimeOf(process)) == name.data();
    CloseHandle(process);
    return runs;
}

bool KeyIsEmpty(HKEY root, const wchar_t* subkey)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, subkey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
    // Both start at 1 so that a failed query reads as not empty and no key is deleted.
    DWORD subkeys = 1, values = 1;
    const bool empty = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr,
                                        nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
                       subkeys == 0 && values == 0;
    RegCloseKey(key);
    return empty;
}

void DeleteMarkerValue(HKEY root, const CUIString& name)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, kRunMarkerKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
    RegDeleteValueW(key, name);
    RegFlushKey(key);
    RegCloseKey(key);
    // Nothing of ours is left in the registry once no run is under way.
    for (const wchar_t* subkey : {kRunMarkerKey, kMarkerParentKey})
        if (KeyIsEmpty(root, subkey)) RegDeleteKeyW(root, subkey);
}

bool ParseMarker(HKEY root, const wchar_t* name, const std::wstring& text, RunMarker* marker)
{
    const size_t cut = text.find(kSeparator);
    // No separator, or one at the start (an empty install folder), is not a marker, and the value
    // is skipped.
    if (cut == std::wstring::npos || cut == 0) return false;
    marker->root = root;
    marker->name = name;
    marker->installDir = NormalizePath(text.substr(0, cut).c_str());
    const std::wstring first = text.substr(cut + 1);
    marker->firstCreated = first.empty() ? CUIString() : NormalizePath(first.c_str());
    return true;
}

bool Exists(const CUIString& path) { return GetFileAttributesW(ExtendedPath(path)) != INVALID_FILE_ATTRIBUTES; }

// Levels from the install folder up to the first folder of its chain, both counted; 0 when the
// first folder is not the install folder or above it (the marker is not ours to act on).
int ChainLevels(const RunMarker& marker)
{
    if (marker.firstCreated.is_empty()) return 0;
    if (SamePath(marker.firstCreated, marker.installDir)) return 1;
    // Example: install folder D:\A\B\C with its chain starting at D:\A gives B\C, which has one
    // separator, so 3 levels (C, B, A). A first folder below or beside the install folder gives an
    // empty part and 0.
    const std::wstring below = RelativeTo(marker.firstCreated, marker.installDir);
    if (below.empty()) return 0;
    int levels = 2;
    for (wchar_t c : below) levels += c == L'\\';
    return levels;
}

} // namespace

bool WriteRunMarker(const CUIString& installDir, const CUIString& firstCreated)
{
    const CUIString text = NormalizePath(installDir) + CUIString(L"|") + NormalizePath(firstCreated);
    const CUIString name = OwnMarkerName();
    // The machine-wide hive is tried first, and the user's hive only when that key cannot be
    // created or written. The first hive that takes and flushes the value ends the loop.
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER})
    {
        HKEY key = nullptr;
        if (RegCreateKeyExW(root, kRunMarkerKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
            continue;
        const DWORD bytes = DWORD((text.length() + 1) * sizeof(wchar_t));
        const bool ok = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.data()), bytes) ==
                            ERROR_SUCCESS &&
                        RegFlushKey(key) == ERROR_SUCCESS;
        RegCloseKey(key);
        if (ok) return true;
    }
    return false;
}

void DeleteRunMarker()
{
    const CUIString name = OwnMarkerName();
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) DeleteMarkerValue(root, name);
}

std::vector<RunMarker> ReadRunMarkers()
{
    std::vector<RunMarker> markers;
    std::wstring data(kMaxMarkerChars + 1, L'\0');
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER})
    {
        HKEY key = nullptr;
        if (RegOpenKeyExW(root, kRunMarkerKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) continue;
        for (DWORD i = 0; i < 256; ++i)
        {
            // At most 256 values per hive are read. A name written here is at most 27 characters
            // (ten digits, a dash, sixteen hex digits); a longer name fails the call and is
            // skipped.
            wchar_t name[64] = {};
            DWORD nameLength = 64, type = 0, bytes = DWORD(kMaxMarkerChars * sizeof(wchar_t));
            const LSTATUS status = RegEnumValueW(key, i, name, &nameLength, nullptr, &type,
                                                 reinterpret_cast<BYTE*>(&data[0]), &bytes);
            if (status == ERROR_NO_MORE_ITEMS) break;
            if (status != ERROR_SUCCESS || type != REG_SZ) continue;
            const std::wstring text(data.c_str(), wcsnlen(data.c_str(), bytes / sizeof(wchar_t)));
            RunMarker marker;
            // Markers of processes still running, this one included, are left out, so a live run
            // is not settled.
            if (ParseMarker(root, name, text, &marker) && !OwnerRuns(marker.name)) markers.push_back(marker);
        }
        RegCloseKey(key);
    }
    return markers;
}

CUIString FirstMissingFolder(const CUIString& path)
{
    const CUIString normal = NormalizePath(path);
    // Only drive paths with at least one level below the root are handled; UNC paths and bare
    // roots give empty.
    if (normal.length() < 4 || normal[1] != L':' || normal[2] != L'\\') return CUIString();
    for (int at = 3; at <= normal.length(); ++at)
    {
        // Each separator, and the end of the path, closes one level. Example: D:\A\B with D:\A
        // present and B absent checks D:\A, then D:\A\B, and returns D:\A\B.
        if (at < normal.length() && normal[at] != L'\\') continue;
        const CUIString level = normal.left(at);
        if (!Exists(level)) return level;
    }
    return CUIString();
}

std::vector<CUIString> SettleRunMarkers()
{
    std::vector<CUIString> settled;
    for (const RunMarker& marker : ReadRunMarkers())
    {
        // A journal or a removal mark left there is the run's to finish: the marker stays with it.
        if (Exists(JournalFileOf(marker.installDir)) || Exists(JoinPath(marker.installDir, kRemovalMarkName))) continue;
        const int levels = ChainLevels(marker);
        // With 0 levels (no chain, or one not reaching the install folder) no folder is touched,
        // but the marker still goes.
        if (levels > 0) RemoveEmptyFolders(marker.installDir, levels);
        DeleteMarkerValue(marker.root, marker.name);
        settled.push_back(marker.installDir);
    }
    return settled;
}
