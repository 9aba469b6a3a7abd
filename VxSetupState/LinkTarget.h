// What a shell link starts, read back through the shell: the uninstaller asks it before removing
// a link, so that a link another installation wrote over is left alone.
#pragma once

#include "core/UIString.h"

using Lomar::CUIString;

// The target as the link stores it (no environment strings expanded, no search for a moved
// target); empty when the link cannot be read. COM must be initialised on the calling thread.
CUIString LinkTarget(const CUIString& linkPath);
