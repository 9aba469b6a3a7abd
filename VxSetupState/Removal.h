// What the uninstaller removes, in order, and how it removes one item: the product's files and
// folders, then its links, then its uninstall entry, then the record itself. Files the user put
// into the install folder are not in the record and stay, and so do the folders that hold them.
// Links and the entry are removed only while they still point at this install folder, so that an
// installation elsewhere that replaced them keeps them.
#pragma once

#include "InstallRecord.h"
#include "core/UIString.h"

#include <vector>

using Lomar::CUIString;

enum class StepKind
{
    File,        // a file of the product, inside the install folder
    Folder,      // a folder of the product, removed when empty
    Link,        // a shell link, removed when it points into the install folder
    MenuFolder,  // a Programs-menu folder, removed when empty
    Entry,       // the uninstall entry, removed when it names the install folder
    Record,      // the install record, last
};

struct RemovalStep
{
    StepKind kind = StepKind::File;
    CUIString path;                       // the full path (files, folders, links)
    RecordEntry entry = RecordEntry::None;  // for Entry
};

enum class PlanSource
{
    Record,    // a valid record: everything it lists
    NoRecord,  // no record (a second run, or the files were deleted by hand): the entry and links
    Refused,   // a damaged record or one naming paths outside: nothing is removed
};

struct RemovalPlan
{
    PlanSource source = PlanSource::Refused;
    RecordReadResult refusal;   // why, when Refused
    std::vector<RemovalStep> steps;
    int createdParents = 0;     // levels above the install folder to remove when empty, at the very end
    // Whether the install folder itself may be removed at the end (when empty): it is the product's
    // when the record says so or an uninstall entry names it; a copy of the uninstaller run from any
    // other folder leaves that folder alone.
    bool folderIsOurs = false;
};

// The plan for the install folder `installDir`; `self` (the running uninstaller) and the finisher
// beside it are left out, as a program cannot delete itself while it runs: the finisher removes
// both after it.
RemovalPlan PlanRemoval(const CUIString& installDir, const CUIString& self);

enum class StepResult
{
    Done,    // removed, already gone, or left on purpose (not ours, not empty)
    InUse,   // held open by a running program
    Failed,  // could not be removed
};

StepResult RunRemovalStep(const RemovalStep& step, const CUIString& installDir);

// Whether the step has something of this installation to remove: a file or folder that is there,
// reached through no junction or symbolic link; a link that is there and points into
// `installDir`; an entry that names it; a menu folder that is there.
bool RemovalStepApplies(const RemovalStep& step, const CUIString& installDir);

// True when the product in `installDir` runs (a VXApp.exe started from there).
bool IsProductRunning(const CUIString& installDir);
