// Paths of an installation spelled one way. The install folder is normalised once, and every
// comparison of paths (the record, the journal, the uninstall entry, the links) goes through
// SamePath and RelativeTo, which ignore letter case, resolve short (8.3) names and treat '/'
// as '\'. Long paths: ExtendedPath gives the "\\?\" form every file operation of the journal,
// the record and the removal uses, so that a path past MAX_PATH is never cut or refused.
#pragma once

#include "core/UIString.h"

#include <string>

using Lomar::CUIString;

// The path with '/' turned into '\', doubled separators collapsed and a trailing separator
// dropped, except after a drive ("D:\" stays a root). A "\\?\" prefix is dropped too. Pure.
CUIString NormalizePath(const wchar_t* path);

// `folder` joined with `name`, normalised: a drive root "D:\" and "Kestvane" give "D:\Kestvane".
CUIString JoinPath(const wchar_t* folder, const wchar_t* name);

// The normalised path with its short (8.3) names spelled long, as far as it exists on disk:
// the part that no longer exists (a deleted file) is kept as written.
CUIString LongPathOf(const wchar_t* path);

// True when both name the same place: normalised, short names resolved, letter case ignored.
bool SamePath(const wchar_t* a, const wchar_t* b);

// True when `path` lies strictly inside `folder`, by the same rules.
bool IsInsideFolder(const wchar_t* folder, const wchar_t* path);

// `path` relative to `folder` when it lies strictly inside it, else empty.
std::wstring RelativeTo(const wchar_t* folder, const wchar_t* path);

// The "\\?\" form of an absolute drive or UNC path (for every file operation on it); other
// paths are returned normalised.
CUIString ExtendedPath(const wchar_t* path);
