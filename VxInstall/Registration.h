// The finishing steps that make the installed product known to the system: the uninstall
// entry, then the Programs-menu links, in the same scope as the entry (all users, or only the
// user who installed when the machine-wide list may not be written).
#pragma once

#include "InstallJournal.h"

#include <cstdint>
#include "Shortcuts.h"
#include "UninstallEntry.h"

struct InstallRegistration
{
    UninstallEntryPlace entryPlace = UninstallEntryPlace::None;
    ProgramsShortcuts menu;
};

// Each place the entry may go, the menu folder and its links are written down in `journal` (may
// be null) before they are written.
InstallRegistration RegisterInstallation(const wchar_t* installDir, CInstallJournal* journal = nullptr);
// The same with the WOW64 answer and the key opener given (tests).
InstallRegistration RegisterInstallation(const wchar_t* installDir, bool wow64, KeyCreateFn createKey,
                                         CInstallJournal* journal = nullptr);

// The last steps of a successful run, in the order that keeps them undoable: the entry and the
// menu links (each written down in the journal first), the install record, then the run is
// kept (the backups of replaced files and the journal's file go). When the record cannot be
// written the whole run is taken back instead: without a record the installation could not be
// removed again. `recordError` gets the Windows error then.
struct FinishedInstallation
{
    InstallRegistration registration;
    bool kept = false;          // recorded and kept
    bool undone = true;         // not kept: everything was taken back
    uint32_t recordError = 0;
};
FinishedInstallation FinishInstallation(const wchar_t* installDir, CInstallJournal& journal);
