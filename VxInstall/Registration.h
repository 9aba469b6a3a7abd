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
// menu links (each written down in the journal first), the installation already on the machine
// in another folder retired through its record (Retirement.h), the install record, then the run
// is kept (the backups of replaced and retired files and the journal's file go, then the other
// installation's empty folders). When the record cannot be written, or the other installation
// cannot step aside, the whole run is taken back instead: without a record the installation
// could not be removed again, and two installations would leave one orphaned. `recordError`
// gets the Windows error then.
struct FinishedInstallation
{
    InstallRegistration registration;
    bool kept = false;          // recorded and kept
    bool undone = true;         // not kept: everything was taken back
    uint32_t recordError = 0;
    CUIString retireFailedPath; // not kept because this, of the other installation, could not step aside
    bool entryFailed = false;   // not kept because the uninstall entry could not be written whole
};
// An entry that could not be written whole fails the same way (`entryFailed`). `createKey`
// opens the entry's keys (tests give a stand-in).
FinishedInstallation FinishInstallation(const wchar_t* installDir, CInstallJournal& journal,
                                        KeyCreateFn createKey = &CreateKeyForWriting);
