// How the uninstaller removes its own program. A running program cannot delete its file, so at
// the end it copies itself into the temporary folder and starts the copy, the finisher, which
// waits for the uninstaller to end, deletes its program and then the install folder and the
// folders above it that the installer made, each only when empty. The copy is opened for
// deletion on close and that handle is passed on to it: the system deletes the copy when the
// finisher ends; the copy is also marked for deletion at the next restart, in case the system
// could not delete it at that moment.
#pragma once

#include "core/UIString.h"

using Lomar::CUIString;

extern const wchar_t kFinishSwitch[];   // the finisher's first argument
const int kFinisherFailed = 4;

// Starts the finisher for `installDir` (where `program` is the uninstaller's own file): it removes
// the program, then, when `removeFolder`, the folder and `parents` created levels above it, each
// only when empty. False when it could not be started.
bool StartFinisher(const CUIString& program, const CUIString& installDir, bool removeFolder, int parents);

// The finisher's arguments, checked: argv[1] is kFinishSwitch, then the uninstaller's process
// handle, the copy's handle (0 when none), the levels of folders to remove (0: none, 1: the
// install folder, 2 and more: that many levels with it) and the install folder (absolute).
struct FinisherArgs
{
    uintptr_t process = 0;
    uintptr_t copy = 0;
    int folderLevels = 0;
    CUIString installDir;
};
bool ParseFinisherArgs(int argc, wchar_t** argv, FinisherArgs* out);

// The finisher itself; returns its exit code.
int RunFinisher(const FinisherArgs& args);
