// The finisher, VXUnInstallFinisher.exe: what removes the uninstaller's own program once it has
// ended, and then the install folder and the folders above it the installer made, each only when
// empty. The uninstaller starts a copy of it in the temporary folder (SelfRemoval.h). That folder
// is anyone's, so the finisher imports nothing but kernel32 and msvcrt and carries no C++ runtime:
// plain characters, fixed buffers, no exceptions, nothing this file needs beyond Win32.
#pragma once

#include "PathRules.h"

#include <cstddef>
#include <cstdint>

extern const wchar_t kFinishSwitch[];            // "--finish", the finisher's first argument
const int kFinisherFailed = 4;
const size_t kMaxFinisherFolder = 32000;  // characters of the install folder

// The finisher's arguments, checked: argv[1] is kFinishSwitch, then the uninstaller's process
// handle, the copy's handle (0 when none), the levels of folders to remove (0: none, 1: the
// install folder, 2 and more: that many levels with it) and the install folder (absolute).
struct FinisherArgs
{
    uintptr_t process = 0;
    uintptr_t copy = 0;
    int folderLevels = 0;
    const wchar_t* installDir = nullptr;  // argv's own text
};
bool ParseFinisherArgs(int argc, wchar_t** argv, FinisherArgs* out);

// Waits for the uninstaller to end, deletes its two programs from the install folder, then the
// folders; returns the exit code (kFinisherFailed when the uninstaller's program stayed).
int RunFinisher(const FinisherArgs& args);
