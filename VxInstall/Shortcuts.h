// Shell shortcuts: the desktop link and the Programs-menu folder with its two links.
#pragma once

#include "InstallJournal.h"
#include "core/UIString.h"

#include <vector>

using Lomar::CUIString;

// What CreateProgramsShortcuts did.
struct ProgramsShortcuts
{
    CUIString folder;                // the product's menu folder; empty when it could not be named
    bool folderCreated = false;      // true when this call created it
    std::vector<CUIString> links;    // the links saved, in order
};

bool CreateShortcut(const wchar_t* target, const wchar_t* workingDir, const wchar_t* description,
                    const wchar_t* iconPath, int iconIndex, const wchar_t* linkPath);

// The product's folder, named `name`, in the Programs folder `programsCsidl` (the common one,
// CSIDL_COMMON_PROGRAMS, or the user's own, CSIDL_PROGRAMS), with the product's link and the
// uninstaller's link in it. The folder and each link are written down in `journal` (may be
// null) before they are made.
ProgramsShortcuts CreateProgramsShortcuts(int programsCsidl, const wchar_t* target, const wchar_t* uninstaller,
                                          const wchar_t* workingDir, const wchar_t* name,
                                          CInstallJournal* journal = nullptr);

CUIString GetDesktopDirectory();
