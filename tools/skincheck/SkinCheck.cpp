// skincheck: checks a skin as the engine reads it and prints what would go wrong as a table of
// file, line, kind and problem. Exits 0 when nothing is wrong, 1 when something is (or the
// skin cannot be read), 2 on a wrong command line.
//   skincheck SKIN [--file ENTRY]... [--allow-missing IMAGE]...
// SKIN is a skin folder, a skin archive (.zip) or one skin file (its folder is the skin folder).
// Without --file every .xml file at the top of the folder or archive is checked as a window of
// its own, except the catalog "res.xml" and the files that another one includes. An image
// named by --allow-missing may resolve to nothing (code replaces it before it is seen); it is
// listed but does not count.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "ReportTable.h"
#include "SkinChecker.h"
#include "core/UIText.h"
#include "resources/ResourceSource.h"
#include "zip/ZipArchive.h"

using namespace Lomar;

namespace {

bool ends_with_no_case(const std::wstring& s, const wchar_t* tail)
{
    const size_t n = std::wcslen(tail);
    return s.size() >= n && equals_no_case(s.c_str() + s.size() - n, tail);
}

// UTF-8 whatever the console's code page: names and texts of skins are Chinese.
void write_utf8(FILE* f, const std::wstring& text)
{
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &bytes[0], n, nullptr, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fflush(f);
}

int fail(const std::wstring& message)
{
    write_utf8(stderr, L"skincheck: " + message + L"\n");
    return 1;
}

int usage()
{
    write_utf8(stderr, L"usage: skincheck SKIN [--file ENTRY]... [--allow-missing IMAGE]...\n"
                       L"SKIN: a skin folder, a skin archive (.zip) or one skin file\n");
    return 2;
}

bool read_file(const std::wstring& path, std::vector<unsigned char>& out)
{
    FILE* f = _wfopen(path.c_str(), L"rb");
    if (!f) return false;
    unsigned char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0) out.insert(out.end(), buffer, buffer + n);
    std::fclose(f);
    return true;
}

bool is_skin_file(const std::wstring& name)
{
    return ends_with_no_case(name, L".xml") && !equals_no_case(name.c_str(), L"res.xml");
}

// The .xml files at the top of the folder, sorted.
std::vector<std::wstring> folder_skins(const std::wstring& folder)
{
    std::vector<std::wstring> files;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder + L"\\*.xml").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return files;
    do
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && is_skin_file(data.cFileName))
            files.push_back(data.cFileName);
    while (FindNextFileW(find, &data));
    FindClose(find);
    std::sort(files.begin(), files.end());
    return files;
}

// The .xml members at the top of the selected archive, in archive order.
std::vector<std::wstring> archive_skins()
{
    std::vector<std::wstring> files;
    ZipArchive* zip = CResourceSource::resource_zip_handle();
    for (int i = 0; zip && i < zip_item_count(zip); ++i)
    {
        ZipEntry entry;
        if (get_zip_item(zip, i, &entry) != ZR_OK || (entry.attributes & ZIP_ATTR_DIRECTORY)) continue;
        const std::wstring name = entry.name;
        if (name.find_first_of(L"/\\") == std::wstring::npos && is_skin_file(name)) files.push_back(name);
    }
    return files;
}

// One run of the checker over the files, on a thread of its own: skins may nest controls as
// deep as the parser accepts, and the walk, the layout and the teardown of such a tree recurse
// once per level, deeper than a main thread's stack holds.
struct CheckRun
{
    const std::vector<std::wstring>& files;
    const std::vector<std::wstring>& allowed;
    SkinChecker checker;

    static DWORD WINAPI run(void* self)
    {
        CheckRun& r = *static_cast<CheckRun*>(self);
        for (const std::wstring& image : r.allowed) r.checker.allow_missing_image(image);
        r.checker.load_catalog();
        for (const std::wstring& file : r.files) r.checker.check_window(file);
        return 0;
    }
};

bool check(CheckRun& r)
{
    const SIZE_T kStack = 256u << 20;
    HANDLE thread = CreateThread(nullptr, kStack, &CheckRun::run, &r, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (!thread) return false;
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    return true;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    std::wstring skin;
    std::vector<std::wstring> chosen, allowed;
    for (int i = 1; i < argc; ++i)
    {
        const std::wstring a = argv[i];
        if (a == L"--file" && i + 1 < argc)
            chosen.push_back(argv[++i]);
        else if (a == L"--allow-missing" && i + 1 < argc)
            allowed.push_back(argv[++i]);
        else if (skin.empty() && !a.empty() && a[0] != L'-')
            skin = a;
        else
            return usage();
    }
    if (skin.empty()) return usage();
    DWORD console_mode;
    if (GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &console_mode)) SetConsoleOutputCP(CP_UTF8);

    std::vector<unsigned char> archive;   // must outlive the selection
    std::vector<std::wstring> found;
    const DWORD attributes = GetFileAttributesW(skin.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return fail(L"cannot read " + skin);
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
    {
        CResourceSource::set_resource_path(skin.c_str());
        found = folder_skins(skin);
    }
    else if (ends_with_no_case(skin, L".zip"))
    {
        if (!read_file(skin, archive) || archive.empty()) return fail(L"cannot read " + skin);
        CResourceSource::set_resource_zip(archive.data(), static_cast<uint32_t>(archive.size()), nullptr);
        if (!CResourceSource::resource_zip_handle()) return fail(skin + L" is no archive the engine opens");
        found = archive_skins();
    }
    else
    {
        const size_t slash = skin.find_last_of(L"\\/");
        if (slash != std::wstring::npos) CResourceSource::set_resource_path(skin.substr(0, slash + 1).c_str());
        found.push_back(slash == std::wstring::npos ? skin : skin.substr(slash + 1));
    }
    std::vector<std::wstring> files = chosen.empty() ? found : chosen;
    if (files.empty()) return fail(L"no skin file in " + skin);

    CheckRun first{files, allowed, {}};
    if (!check(first)) return fail(L"cannot start the check");
    const CheckRun* shown = &first;
    // A file another one includes is checked where it is included, not as a window.
    std::vector<std::wstring> windows;
    for (const std::wstring& f : files)
        if (chosen.empty() && !first.checker.is_included(f)) windows.push_back(f);
    CheckRun again{windows, allowed, {}};
    if (chosen.empty() && windows.size() != files.size() && !windows.empty())
    {
        if (!check(again)) return fail(L"cannot start the check");
        shown = &again;
    }
    const std::vector<Finding>& findings = shown->checker.findings();
    write_utf8(stdout, format_report(findings, shown->files));
    return shown->checker.problem_count() > 0 ? 1 : 0;
}
