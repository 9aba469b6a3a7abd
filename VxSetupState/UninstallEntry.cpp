/*
 * Writes and locates the product's uninstall entry. WriteUninstallEntry tries the machine-wide
 * Uninstall key (its 32-bit view under WOW64) and falls back to the user's key only when that key
 * cannot be created, and WriteValues fills in the six values. EntryInstallLocation reads the
 * folder back from an open key. EntryJournalKey names, for the journal, the key that a record's
 * entry place maps to.
 */
#include "UninstallEntry.h"

#include "VXReg2.h"

#include <algorithm>

const wchar_t kUninstallProductCode[] = L"{5E1A0C47-93B2-4D8F-A6E0-2C7B19D4F350}";

namespace {
const wchar_t kUninstallPath[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
const wchar_t kWow64UninstallPath[] = L"SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// True when every value was written; a failed value does not stop the others.
bool WriteValues(VXReg2& key, const CUIString& dir)
{
    const CUIString uninstall = CUIString(L"\"") + dir + L"\\VXUnInstall.exe\"";
    const CUIString icon = dir + L"\\VXApp.exe";
    const struct
    {
        const wchar_t* name;
        const wchar_t* text;
    } values[] = {
        {L"DisplayName", L"Ostrel"},       {L"DisplayIcon", icon},          {L"UninstallString", uninstall},
        {L"InstallLocation", dir},         {L"DisplayVersion", L"9.3.3.0"}, {L"Publisher", L"Halvenor"},
    };
    bool whole = true;
    // The call comes before && whole, so every value is still attempted after an earlier one
    // failed.
    for (const auto& value : values) whole = key.SetString(value.name, value.text) == ERROR_SUCCESS && whole;
    return whole;
}
} // namespace

bool IsRunningUnderWow64()
{
    using IsWow64ProcessFn = BOOL(WINAPI*)(HANDLE, PBOOL);
    HMODULE kernel = GetModuleHandleW(L"kernel32");
    if (kernel == nullptr) return false;
    auto isWow64 = reinterpret_cast<IsWow64ProcessFn>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "IsWow64Process")));
    if (isWow64 == nullptr) return false;
    BOOL flag = FALSE;
    isWow64(GetCurrentProcess(), &flag);
    return flag != FALSE;
}

CUIString UninstallSubkey(bool wow64)
{
    CUIString subkey;
    subkey.format(L"%s\\%s", wow64 ? kWow64UninstallPath : kUninstallPath, kUninstallProductCode);
    return subkey;
}

// The user's key takes the native path whatever the process's bitness.
CUIString UserUninstallSubkey() { return UninstallSubkey(false); }

LSTATUS CreateKeyForWriting(VXReg2& key, HKEY root, const wchar_t* subkey, REGSAM access)
{
    return key.Create(root, subkey, access);
}

UninstallEntryPlace WriteUninstallEntry(const wchar_t* installDir)
{
    return WriteUninstallEntry(installDir, IsRunningUnderWow64());
}

UninstallEntryPlace WriteUninstallEntry(const wchar_t* installDir, bool wow64, KeyCreateFn createKey)
{
    CUIString dir(installDir);
    VXReg2 key;
    // A standard user (the manifest asks for the highest rights the user has, which may be
    // none) cannot write the machine-wide list; the user's own list still lets the product be
    // removed.
    if (createKey(key, HKEY_LOCAL_MACHINE, UninstallSubkey(wow64), KEY_ALL_ACCESS) == ERROR_SUCCESS)
    {
        const bool whole = WriteValues(key, dir);
        key.Close();
        // Once the machine-wide key opens, its result stands: a failed value gives Failed and the
        // user's list is not tried.
        return whole ? UninstallEntryPlace::Machine : UninstallEntryPlace::Failed;
    }
    key.Close();
    if (createKey(key, HKEY_CURRENT_USER, UserUninstallSubkey(), KEY_ALL_ACCESS) == ERROR_SUCCESS)
    {
        const bool whole = WriteValues(key, dir);
        key.Close();
        return whole ? UninstallEntryPlace::CurrentUser : UninstallEntryPlace::Failed;
    }
    key.Close();
    // Neither list could be opened, so no entry was written.
    return UninstallEntryPlace::None;
}

CUIString EntryInstallLocation(HKEY key)
{
    wchar_t buffer[1024] = {};
    // One character is held back from the query, so index 1023 stays free for a terminator.
    DWORD type = 0, bytes = sizeof(buffer) - sizeof(wchar_t);
    if (RegQueryValueExW(key, L"InstallLocation", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &bytes) != ERROR_SUCCESS ||
        type != REG_SZ)
        return CUIString();
    // Terminates at the returned length, capped at 1023, which also covers a value stored without
    // its null. A value longer than the buffer fails the query and gives empty.
    buffer[std::min<DWORD>(bytes / sizeof(wchar_t), 1023)] = 0;
    return CUIString(buffer);
}

CUIString EntryJournalKey(RecordEntry place)
{
    switch (place)
    {
    // The record's Machine maps to the native view and MachineWow6432 to the 32-bit one, whatever
    // the bitness of this process.
    case RecordEntry::Machine: return CUIString(L"HKLM\\") + UninstallSubkey(false);
    case RecordEntry::MachineWow6432: return CUIString(L"HKLM\\") + UninstallSubkey(true);
    case RecordEntry::CurrentUser: return CUIString(L"HKCU\\") + UserUninstallSubkey();
    case RecordEntry::None: break;
    }
    return CUIString();
}
