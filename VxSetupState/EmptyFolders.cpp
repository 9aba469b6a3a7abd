#include "EmptyFolders.h"

#include <windows.h>

#include <cwchar>

namespace {
const wchar_t kExtendedPrefix[] = L"\\\\?\\";
const size_t kPrefixLength = 4;
} // namespace

void RemoveEmptyFolders(const wchar_t* folder, int levels)
{
    if (folder == nullptr || levels <= 0) return;
    const size_t length = wcslen(folder);
    if (length < 4 || length > 32767 || folder[1] != L':' || folder[2] != L'\\') return;
    // The "\\?\" form, so that a folder past MAX_PATH is reached too.
    auto* path = static_cast<wchar_t*>(HeapAlloc(GetProcessHeap(), 0, (kPrefixLength + length + 1) * sizeof(wchar_t)));
    if (path == nullptr) return;
    wcscpy(path, kExtendedPrefix);
    wcscat(path, folder);
    for (int level = 0; level < levels; ++level)
    {
        const DWORD attributes = GetFileAttributesW(path);
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) break;
        const bool gone = RemoveDirectoryW(path) || GetLastError() == ERROR_FILE_NOT_FOUND ||
                          GetLastError() == ERROR_PATH_NOT_FOUND;
        if (!gone) break;
        wchar_t* cut = wcsrchr(path, L'\\');
        // Never "X:\": the root's separator sits right after the prefix and the drive.
        if (cut == nullptr || cut <= path + kPrefixLength + 2) break;
        *cut = 0;
    }
    HeapFree(GetProcessHeap(), 0, path);
}
