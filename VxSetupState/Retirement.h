// Installing into another folder than the installation already on the machine: that one's files,
// links and entry go within the same run, through its record, so that a kill or a failure at
// any moment leaves either the old installation whole or the new one. Each step is written down
// in the run's journal first; its files and links step aside to their backups by a rename (the
// journal's RetiredFile), its entry is copied aside, so that taking the run back restores them
// and keeping it deletes the backups. Its folders go last, once the run is kept, each only when
// empty (the user's files stay, and the folders that hold them).
#pragma once

#include "InstallJournal.h"
#include "core/UIString.h"

#include <vector>

using Lomar::CUIString;

struct Retirement
{
    bool ok = true;
    CUIString failedPath;            // what could not step aside (held, or the product runs there)
    CUIString installDir;            // the other installation's folder
    std::vector<CUIString> folders;  // its folders and menu folders, deepest first
    int folderLevels = 0;            // its install folder and the levels above it to remove when empty
};

// Retires the installation in `otherDir` (which must hold a valid record: a damaged one or none
// leaves it alone) within the run of `journal`. On failure, what stepped aside so far is
// listed in the journal: the caller takes the whole run back.
Retirement RetireInstallation(const CUIString& otherDir, CInstallJournal& journal);

// Once the run is kept: the retired installation's folders, each only when empty.
void RemoveRetiredFolders(const Retirement& retired);
