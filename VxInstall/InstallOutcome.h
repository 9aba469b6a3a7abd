// What one run of the wizard did, in one place: how far the installation got, the folders the
// wizard created, what the library wrote, where the uninstall entry and the shortcuts went.
// WinMain owns it, so that it outlives the main window: the exit code and the clean-up of
// unused folders are decided from it after the window is gone.
#pragma once

#include "InstallJob.h"
#include "UninstallEntry.h"
#include "core/UIString.h"

#include <vector>

using Lomar::CUIString;

// Exit codes of the installer, the ones deployment tools know from other installers.
enum InstallerExitCode
{
    kExitInstalled = 0,          // the product is installed
    kExitStartFailed = 1,        // the installer could not start: its skin could not be loaded (the
                                 // engine ends the process), or COM could not be initialised
    kExitClosedBeforeStart = 2,  // closed before the installation started
    kExitInstallFailed = 4,      // the installation failed (any failure after the user pressed install)
    kExitCancelled = 5,          // closed during the installation
};

class CVXInstallOutcome
{
public:
    enum class State
    {
        NotStarted,  // the user has not pressed install yet
        Running,     // an attempt is under way
        Failed,      // the last attempt failed; the user may try again
        Installed,   // the last attempt succeeded
        Cancelled,   // the last attempt was stopped on request
    };

    void AttemptStarted() { state = State::Running; }
    // Folds a finished attempt in: its folders, its files, and whether it succeeded.
    void AttemptFinished(const InstallResult& result);
    // Keeps what a finished attempt created without changing the state (a result that comes
    // after the window closed).
    void KeepCreated(const InstallResult& result);

    int ExitCode() const;
    // Removes the folders the wizard created that are still empty (nothing was installed there).
    void RemoveUnusedFolders() const;

    State state = State::NotStarted;
    InstallResult lastResult;                 // the last finished attempt (its failure, or success)
    std::vector<CUIString> createdFolders;    // by the wizard, outermost first, over every attempt
    std::vector<CreatedItem> createdItems;    // by the library, over every attempt
    UninstallEntryPlace entryPlace = UninstallEntryPlace::None;
    std::vector<CUIString> links;             // shortcut files written, in order
    std::vector<CUIString> menuFolders;       // Programs-menu folders the wizard created
    // Everything the run created or replaced, as it happened; failed and cancelled attempts
    // have taken theirs back.
    CInstallJournal journal;
};
