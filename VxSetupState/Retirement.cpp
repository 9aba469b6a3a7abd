/*
 * Moves another installation aside within the current journal run. RetireInstallation follows that
 * installation's valid record and stops if its product runs. It gives each applicable file, link
 * and record to the journal to rename aside, gives its entry to the journal to copy aside, and
 * puts its folders in a list, stopping at the first failure. RemoveRetiredFolders uses that list
 * afterwards, once the run is kept.
 */
#include "Retirement.h"

#include "EmptyFolders.h"
#include "Removal.h"
#include "SetupPaths.h"
#include "UninstallEntry.h"

#include <windows.h>

Retirement RetireInstallation(const CUIString& otherDir, CInstallJournal& journal)
{
    Retirement retired;
    retired.installDir = NormalizePath(otherDir);
    RemovalPlan plan = PlanRemoval(retired.installDir, CUIString());
    if (plan.source != PlanSource::Record) return retired;  // nothing trusted to go by
    if (IsProductRunning(retired.installDir))
    {
        retired.ok = false;
        retired.failedPath = JoinPath(retired.installDir, L"VXApp.exe");
        return retired;
    }
    // Example: a folder of ours with two created parents gives 3 levels; a folder not ours gives
    // 0, so it and its parents stay.
    retired.folderLevels = plan.folderIsOurs ? 1 + plan.createdParents : 0;
    for (const RemovalStep& step : plan.steps)
    {
        if (!RemovalStepApplies(step, retired.installDir)) continue;
        bool done = true;
        switch (step.kind)
        {
        case StepKind::File:
        case StepKind::Record:
        case StepKind::Link: done = journal.RetireFile(step.path); break;
        case StepKind::Folder:
        case StepKind::MenuFolder: retired.folders.push_back(step.path); break;
        case StepKind::Entry: done = journal.RetireEntry(EntryJournalKey(step.entry)); break;
        }
        if (!done)
        {
            retired.ok = false;
            retired.failedPath = step.kind == StepKind::Entry ? EntryJournalKey(step.entry) : step.path;
            return retired;
        }
    }
    return retired;
}

void RemoveRetiredFolders(const Retirement& retired)
{
    for (const CUIString& folder : retired.folders) RemoveDirectoryW(ExtendedPath(folder));
    RemoveEmptyFolders(retired.installDir, retired.folderLevels);
}
