// The finishing steps that make the installed product known to the system: the uninstall
// entry, then the Programs-menu links, in the same scope as the entry (all users, or only the
// user who installed when the machine-wide list may not be written).
#pragma once

#include "Shortcuts.h"
#include "UninstallEntry.h"

struct InstallRegistration
{
    UninstallEntryPlace entryPlace = UninstallEntryPlace::None;
    ProgramsShortcuts menu;
};

InstallRegistration RegisterInstallation(const wchar_t* installDir);
// The same with the WOW64 answer and the key opener given (tests).
InstallRegistration RegisterInstallation(const wchar_t* installDir, bool wow64, KeyCreateFn createKey);
