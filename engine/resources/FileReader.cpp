// Whole-file reads: Win32 CreateFileW where the engine ships, stdio on the native build used
// for tests, benchmarks and fuzzing.
#include "resources/FileReader.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cstdio>
#include <string>

#include "zip/Utf8.h"
#endif

namespace Lomar {

#ifdef _WIN32

ResourceReadResult read_whole_file(const wchar_t* path, uint32_t limit, CResourceBytes* out)
{
    // The output is emptied first, so it is empty on every failure.
    out->reset();
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return RESOURCE_OPEN_FAILED;
    ResourceReadResult result = RESOURCE_OK;
    LARGE_INTEGER size;
    DWORD read = 0;
    // Size checks run before allocation, so a zero-sized file or one above limit never allocates.
    if (!GetFileSizeEx(file, &size))
        result = RESOURCE_READ_FAILED;
    else if (size.QuadPart == 0)
        result = RESOURCE_EMPTY;
    else if (size.QuadPart > static_cast<LONGLONG>(limit))
        result = RESOURCE_TOO_LARGE;
    else if (!out->allocate(static_cast<uint32_t>(size.QuadPart)))
        result = RESOURCE_NO_MEMORY;
    else if (!ReadFile(file, out->data(), out->size(), &read, nullptr) || read != out->size())
        result = RESOURCE_READ_FAILED;
    // The handle is closed on every path once the open succeeded.
    CloseHandle(file);
    if (result != RESOURCE_OK)
        out->reset();
    return result;
}

#else

namespace {

// Converts to UTF-8 and turns each backslash into a slash, e.g. L"skin\\a.png" becomes
// "skin/a.png".
std::string native_path(const wchar_t* path)
{
    size_t n = utf16_to_utf8(path, nullptr, 0);
    std::string s(n, '\0');
    utf16_to_utf8(path, &s[0], n);
    for (char& c : s)
        if (c == '\\')
            c = '/';
    return s;
}

} // namespace

ResourceReadResult read_whole_file(const wchar_t* path, uint32_t limit, CResourceBytes* out)
{
    out->reset();
    FILE* file = std::fopen(native_path(path).c_str(), "rb");
    if (!file)
        return RESOURCE_OPEN_FAILED;
    ResourceReadResult result = RESOURCE_OK;
    long size = -1;
    // The size comes from ftell at the end; rewind returns to the start before fread.
    if (std::fseek(file, 0, SEEK_END) == 0)
        size = std::ftell(file);
    std::rewind(file);
    // ftell failing leaves size at -1.
    if (size < 0)
        result = RESOURCE_OPEN_FAILED;   // a folder, or a stream without a size
    else if (size == 0)
        result = RESOURCE_EMPTY;
    else if (static_cast<unsigned long>(size) > limit)
        result = RESOURCE_TOO_LARGE;
    else if (!out->allocate(static_cast<uint32_t>(size)))
        result = RESOURCE_NO_MEMORY;
    else if (std::fread(out->data(), 1, out->size(), file) != out->size())
        result = RESOURCE_READ_FAILED;
    std::fclose(file);
    if (result != RESOURCE_OK)
        out->reset();
    return result;
}

#endif

} // namespace Lomar
