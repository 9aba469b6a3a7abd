/*
 * Checks a relative path part by part: it splits at each backslash, tests every part on its own,
 * and passes the path only when all parts pass.
 */
#include "PathRules.h"

const wchar_t kUninstallerProgramName[] = L"VXUnInstall.exe";
const wchar_t kFinisherProgramName[] = L"VXUnInstallFinisher.exe";

namespace {
// ':' rules out drives and streams, and '/' a second separator; the backslash is not here because
// it splits parts.
bool IsForbiddenChar(wchar_t c)
{
    return c < 0x20 || c == L':' || c == L'/' || c == L'*' || c == L'?' || c == L'"' || c == L'<' || c == L'>' ||
           c == L'|';
}

bool IsConfinedPart(const wchar_t* part, size_t length)
{
    if (length == 0) return false;
    if ((length == 1 && part[0] == L'.') || (length == 2 && part[0] == L'.' && part[1] == L'.')) return false;
    // Windows trims trailing dots and spaces: "..." or "a. " would name something else.
    if (part[length - 1] == L'.' || part[length - 1] == L' ') return false;
    for (size_t i = 0; i < length; ++i)
        if (IsForbiddenChar(part[i])) return false;
    return true;
}
} // namespace

bool IsConfinedRelativePath(const wchar_t* path, size_t length)
{
    if (path == nullptr || length == 0 || length > kMaxRecordPath) return false;
    size_t start = 0;
    // i runs one past the end so that the last part, which no backslash ends, is checked too. A
    // leading, trailing or doubled backslash gives an empty part, which fails.
    for (size_t i = 0; i <= length; ++i)
    {
        if (i < length && path[i] != L'\\') continue;
        if (!IsConfinedPart(path + start, i - start)) return false;
        start = i + 1;
    }
    return true;
}
