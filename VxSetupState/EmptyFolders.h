// The install folder and the levels above it that the installer made go at the very end of a
// removal, each only when empty: the uninstaller's finisher and an installation that replaces
// one in another folder both end so. Without the C++ runtime, as the finisher needs.
#pragma once

// Removes `folder` (absolute, "X:\..."), then its parent, up to `levels` folders in all, each
// only when empty, never a drive's root. A junction or a symbolic link on the way is the
// user's, never the installer's: the walk ends there, and so it does at a folder that stays.
void RemoveEmptyFolders(const wchar_t* folder, int levels);
