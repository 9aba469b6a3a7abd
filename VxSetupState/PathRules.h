// The rule for a path that must stay inside the folder it is relative to, and the names of the
// uninstaller's programs, on plain characters: the install record's reader, the removal and the
// uninstaller's finisher share them, and the finisher runs without the C++ runtime (no strings,
// no containers), so they need none either.
#pragma once

#include <cstddef>

const size_t kMaxRecordPath = 1024;  // characters of one relative path
const int kMaxRecordParents = 8;     // levels above the install folder an installation may create

extern const wchar_t kUninstallerProgramName[];  // "VXUnInstall.exe", in the install folder
extern const wchar_t kFinisherProgramName[];     // "VXUnInstallFinisher.exe", beside it

// `length` characters of `path` stay inside the folder they are relative to: no drive, root,
// "." or ".." part, no empty part, no ':' (drives, streams), no wildcard or control character,
// no part that Windows would trim (a trailing dot or space), at most kMaxRecordPath characters.
bool IsConfinedRelativePath(const wchar_t* path, size_t length);
