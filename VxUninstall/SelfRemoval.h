// How the uninstaller removes its own program. A running program cannot delete its file, so at
// the end it copies the finisher shipped beside it (Finisher.h) into the temporary folder and
// starts the copy, which waits for the uninstaller to end, deletes both programs and then the
// install folder and the folders above it that the installer made, each only when empty. The
// copy is opened for deletion on close and that handle is passed on to it: the system deletes
// the copy when the finisher ends; the copy is also marked for deletion at the next restart, in
// case the system could not delete it at that moment.
#pragma once

#include "core/UIString.h"

using Lomar::CUIString;

// Starts the finisher for `installDir` (where `program` is the uninstaller's own file, with the
// finisher beside it): it removes both programs, then, when `removeFolder`, the folder and
// `parents` created levels above it, each only when empty. False when it could not be started.
bool StartFinisher(const CUIString& program, const CUIString& installDir, bool removeFolder, int parents);
