/*
 * Folds finished install attempts into the run's outcome and maps its state to the process exit
 * code.
 */
#include "InstallOutcome.h"

#include "InstallSettings.h"

void CVXInstallOutcome::KeepCreated(const InstallResult& result)
{
    createdFolders.insert(createdFolders.end(), result.createdFolders.begin(), result.createdFolders.end());
    createdItems.insert(createdItems.end(), result.created.begin(), result.created.end());
}

void CVXInstallOutcome::AttemptFinished(const InstallResult& result)
{
    KeepCreated(result);
    lastResult = result;
    // The created lists live only in the accumulated vectors, so lastResult carries no second
    // copy.
    lastResult.createdFolders.clear();
    lastResult.created.clear();
    if (result.Succeeded()) state = State::Installed;
    else if (result.failure == InstallFailure::Cancelled) state = State::Cancelled;
    else state = State::Failed;
}

int CVXInstallOutcome::ExitCode() const
{
    switch (state)
    {
    case State::NotStarted: return kExitClosedBeforeStart;
    // Still running at exit means closed mid-install, hence the cancelled code.
    case State::Running:
    case State::Cancelled: return kExitCancelled;
    case State::Failed: return kExitInstallFailed;
    case State::Installed: return kExitInstalled;
    }
    return kExitInstallFailed;
}

// Removal runs innermost first, so a created parent can go once its empty child has.
void CVXInstallOutcome::RemoveUnusedFolders() const { RemoveEmptyFolders(createdFolders); }
