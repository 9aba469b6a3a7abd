// The product's entry in the system's list of installed programs: machine-wide when the
// installer may write there, otherwise in the user's own list.
#pragma once

#include "InstallRecord.h"
#include "core/UIString.h"

#include <windows.h>

using Lomar::CUIString;

class VXReg2;

extern const wchar_t kUninstallProductCode[];

// Where the entry went; the uninstaller removes it from the same place.
enum class UninstallEntryPlace
{
    None,         // neither place could be written
    Machine,      // HKEY_LOCAL_MACHINE (the 32-bit view for the 32-bit installer on 64-bit Windows)
    CurrentUser,  // HKEY_CURRENT_USER
    Failed,       // a key was made but a value could not be written into it: the entry is incomplete
};

bool IsRunningUnderWow64();

// The "InstallLocation" of an open entry key, bounded; empty when missing or not text.
CUIString EntryInstallLocation(HKEY key);

// The Uninstall key path for a 32-bit process on 64-bit Windows (wow64) or not.
CUIString UninstallSubkey(bool wow64);
// The key path under HKEY_CURRENT_USER, which has no separate 32-bit view for this key.
CUIString UserUninstallSubkey();

// How a key is opened for writing: VXReg2::Create, or a stand-in that fails for tests.
using KeyCreateFn = LSTATUS (*)(VXReg2& key, HKEY root, const wchar_t* subkey, REGSAM access);
LSTATUS CreateKeyForWriting(VXReg2& key, HKEY root, const wchar_t* subkey, REGSAM access);

// The six values; "UninstallString" is quoted, so that a folder with spaces cannot be read as
// another program followed by arguments. Failed when a key opened but a value could not be
// written: an entry without its UninstallString would list a product that cannot be removed.
UninstallEntryPlace WriteUninstallEntry(const wchar_t* installDir);
// The same with the WOW64 answer and the key opener given: lets tests take the 32-bit branch
// and refuse the machine-wide key.
UninstallEntryPlace WriteUninstallEntry(const wchar_t* installDir, bool wow64,
                                        KeyCreateFn createKey = &CreateKeyForWriting);

// How the journal names the entry in `place`: "HKLM\subkey" or "HKCU\subkey"; empty for None.
CUIString EntryJournalKey(RecordEntry place);
