/*
 * Spells paths one way and compares them. NormalizePath is the pure base that every other function
 * here calls first, and LongPathOf adds a disk lookup of short names through ResolveExisting, only
 * when a '~' appears. SamePath and RelativeTo compare those long forms ignoring case, and
 * ExtendedPath adds the "\\?\" prefix for file calls.
 */
#include "SetupPaths.h"

#include <windows.h>


namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool StartsWith(const wchar_t* text, const wchar_t* prefix) { return wcsncmp(text, prefix, wcslen(prefix)) == 0; }

bool EqualNoCase(const CUIString& a, const CUIString& b)
{
    return CompareStringOrdinal(a.data(), a.length(), b.data(), b.length(), TRUE) == CSTR_EQUAL;
}

// The long name of each part of the path that exists, looked up in its folder; a part that
// does not exist (a deleted file) and everything after it stay as written.
CUIString ResolveExisting(const CUIString& path)
{
    const std::wstring whole(path.data());
    // The root ("D:\", "\\server\share\") is never a short name.
    size_t start = 0;
    if (whole.size() >= 3 && whole[1] == L':' && whole[2] == L'\\') start = 3;
    else if (whole.compare(0, 2, L"\\\\") == 0)
    {
        size_t server = whole.find(L'\\', 2);
        size_t share = server == std::wstring::npos ? server : whole.find(L'\\', server + 1);
        // Example: "\\srv\sh\a" starts after "\\srv\sh\"; "\\srv\sh" with no part after the share
        // starts at its end, so nothing is looked up.
        start = share == std::wstring::npos ? whole.size() : share + 1;
    }
    else return path;
    std::wstring resolved = whole.substr(0, start);
    while (start < whole.size())
    {
        size_t end = whole.find(L'\\', start);
        if (end == std::wstring::npos) end = whole.size();
        const std::wstring part = whole.substr(start, end - start);
        WIN32_FIND_DATAW found;
        // A part holding * or ? is kept as written with the rest, since FindFirstFileW would read
        // it as a pattern and could return another name.
        HANDLE search = part.find_first_of(L"*?") == std::wstring::npos
                            ? FindFirstFileW(ExtendedPath((resolved + part).c_str()), &found)
                            : INVALID_HANDLE_VALUE;
        if (search == INVALID_HANDLE_VALUE) return CUIString((resolved + whole.substr(start)).c_str());
        FindClose(search);
        // cFileName is the name as stored on disk, so a short name or a different letter case is
        // replaced by it.
        resolved += found.cFileName;
        if (end < whole.size()) resolved += L'\\';
        start = end + 1;
    }
    return CUIString(resolved.c_str());
}

} // namespace

CUIString NormalizePath(const wchar_t* path)
{
    if (path == nullptr) return CUIString();
    std::wstring source;
    // "\\?\UNC\srv\sh" becomes "\\srv\sh"; "\\?\D:\x" becomes "D:\x".
    if (StartsWith(path, L"\\\\?\\UNC\\")) source = std::wstring(L"\\\\") + (path + 8);
    else if (StartsWith(path, L"\\\\?\\")) source = path + 4;
    else source = path;
    const bool unc = source.size() >= 2 && IsSeparator(source[0]) && IsSeparator(source[1]);
    // Example: "C:/a//b/" gives "C:\a\b"; "//srv//sh" gives "\\srv\sh".
    std::wstring out;
    out.reserve(source.size());
    for (wchar_t c : source)
    {
        if (IsSeparator(c)) c = L'\\';
        // A UNC path keeps its two leading separators; elsewhere a doubled one is one.
        if (c == L'\\' && !out.empty() && out.back() == L'\\' && !(unc && out.size() == 1)) continue;
        out.push_back(c);
    }
    // The trailing separator goes, except on a bare drive root such as "D:\", which needs it to
    // stay a root; a lone "\" also stays.
    if (out.size() > 1 && out.back() == L'\\' && !(out.size() == 3 && out[1] == L':')) out.pop_back();
    return CUIString(out.c_str());
}

CUIString JoinPath(const wchar_t* folder, const wchar_t* name)
{
    CUIString joined(folder ? folder : L"");
    joined += L"\\";
    joined += name ? name : L"";
    return NormalizePath(joined);
}

CUIString LongPathOf(const wchar_t* path)
{
    CUIString normal = NormalizePath(path);
    // Only a path with a '~' can hold a short name worth resolving.
    if (normal.find(L'~') < 0) return normal;
    return ResolveExisting(normal);
}

bool SamePath(const wchar_t* a, const wchar_t* b)
{
    if (a == nullptr || b == nullptr || *a == L'\0' || *b == L'\0') return false;
    return EqualNoCase(LongPathOf(a), LongPathOf(b));
}

std::wstring RelativeTo(const wchar_t* folder, const wchar_t* path)
{
    if (folder == nullptr || path == nullptr || *folder == L'\0') return std::wstring();
    CUIString f = LongPathOf(folder), p = LongPathOf(path);
    // A root ("D:\") already ends with its separator.
    int n = f.length();
    const bool root = n > 0 && f[n - 1] == L'\\';
    const int cut = root ? n : n + 1;
    // Example: folder D:\A and path D:\A\b give "b"; D:\AB fails the separator test and D:\A
    // itself is too short, so both give empty.
    if (p.length() <= cut || (!root && p[n] != L'\\')) return std::wstring();
    if (!EqualNoCase(p.left(n), f)) return std::wstring();
    return std::wstring(p.data() + cut);
}

bool IsInsideFolder(const wchar_t* folder, const wchar_t* path) { return !RelativeTo(folder, path).empty(); }

CUIString ExtendedPath(const wchar_t* path)
{
    CUIString normal = NormalizePath(path);
    if (normal.length() >= 3 && normal[1] == L':' && normal[2] == L'\\') return CUIString(L"\\\\?\\") + normal;
    // "\\srv\sh\x" becomes "\\?\UNC\srv\sh\x"; mid(1) drops one of the two leading separators.
    if (normal.length() > 2 && normal[0] == L'\\' && normal[1] == L'\\') return CUIString(L"\\\\?\\UNC") + normal.mid(1);
    return normal;
}
