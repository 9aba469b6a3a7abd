/*
 * Converts the wide archive password into a narrow, NUL-terminated buffer from std::malloc.
 * Windows measures and converts with WideCharToMultiByte in CP_ACP; other hosts measure and
 * convert with utf16_to_utf8. A null password is treated as L"", and the caller must release the
 * result with free.
 */
#include "resources/ArchivePassword.h"

#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#else
#include "zip/Utf8.h"
#endif

namespace Lomar {

#ifdef _WIN32

char* password_to_ansi(const wchar_t* password)
{
    if (!password)
        password = L"";
    // With length -1 the input is taken up to and including its terminator, so n already counts
    // the NUL byte.
    int n = WideCharToMultiByte(CP_ACP, 0, password, -1, nullptr, 0, nullptr, nullptr);
    // At least one byte is allocated, so a failed measurement still leaves room for an empty
    // string.
    char* ansi = static_cast<char*>(std::malloc(n > 0 ? n : 1));
    if (!ansi)
        return nullptr;
    // A failed measurement or conversion yields an empty string rather than null; null only
    // signals out of memory.
    if (n <= 0 || !WideCharToMultiByte(CP_ACP, 0, password, -1, ansi, n, nullptr, nullptr))
        ansi[0] = 0;
    return ansi;
}

#else

char* password_to_ansi(const wchar_t* password)
{
    if (!password)
        password = L"";
    // Here n excludes the terminator, hence the n + 1 allocation and the explicit NUL at index n.
    size_t n = utf16_to_utf8(password, nullptr, 0);
    char* ansi = static_cast<char*>(std::malloc(n + 1));
    if (!ansi)
        return nullptr;
    utf16_to_utf8(password, ansi, n);
    ansi[n] = 0;
    return ansi;
}

#endif

} // namespace Lomar
