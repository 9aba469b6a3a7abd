/*
 * Checks the shortcut helpers by writing .lnk files into real folders and reading them back
 * through the shell's own link object, so each assertion sees what Explorer would. LoadLink is the
 * reader every test uses. FakeInstall provides a product folder holding real files, because short
 * names and long-name lookups only resolve for files that exist. The fixture opens COM before each
 * test and closes it after, since reading a link creates a shell COM object on the test thread.
 * The tests cover the desktop link, targets outside the ANSI code page, a missing icon or parent
 * folder, the Programs menu pair of links, and names too long for MAX_PATH.
 */
#include "Shortcuts.h"

#include "TestFolders.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <string>

namespace {

// Any part the shell did not return stays empty, and iconIndex stays -1. loaded becomes true only
// once the file itself was read.
struct LinkInfo
{
    bool loaded = false;
    std::wstring target, workingDir, description, iconPath;
    int iconIndex = -1;
};

// Reads a .lnk back through the shell, as Explorer would.
LinkInfo LoadLink(const std::wstring& path)
{
    LinkInfo info;
    IShellLinkW* link = nullptr;
    // If the shell link object cannot be created, for instance when COM is not initialised on this
    // thread, the empty info is returned with loaded false.
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link))))
        return info;
    IPersistFile* file = nullptr;
    // The file is loaded through IPersistFile on the same object, and the IShellLinkW getters then
    // read what was loaded.
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))))
    {
        if (SUCCEEDED(file->Load(path.c_str(), STGM_READ)))
        {
            wchar_t buffer[1024];
            info.loaded = true;
            // SLGP_RAWPATH returns the stored path without expanding environment variables, so
            // comparisons see exactly what was written. Each getter truncates to the
            // 1024-character buffer.
            if (SUCCEEDED(link->GetPath(buffer, 1024, nullptr, SLGP_RAWPATH))) info.target = buffer;
            if (SUCCEEDED(link->GetWorkingDirectory(buffer, 1024))) info.workingDir = buffer;
            if (SUCCEEDED(link->GetDescription(buffer, 1024))) info.description = buffer;
            if (SUCCEEDED(link->GetIconLocation(buffer, 1024, &info.iconIndex))) info.iconPath = buffer;
        }
        // Each interface is released once it was obtained, including when Load fails.
        file->Release();
    }
    link->Release();
    return info;
}

// The all-users Start menu Programs folder. On failure the zeroed buffer yields an empty string.
std::wstring CommonPrograms()
{
    wchar_t buffer[MAX_PATH] = {};
    SHGetSpecialFolderPathW(nullptr, buffer, CSIDL_COMMON_PROGRAMS, FALSE);
    return buffer;
}

class Shortcuts : public ::testing::Test
{
protected:
    // An ASSERT in SetUp stops the test before its body if COM cannot start.
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr))); }
    void TearDown() override { CoUninitialize(); }
};

// A small product folder with real files, as the extraction leaves it.
std::wstring FakeInstall(const wchar_t* tag)
{
    // MakeTestFolder gives a root per tag. The files hold only "MZ", which is enough for them to
    // exist on disk.
    std::wstring dir = MakeTestFolder(tag) + L"\\Kestvane";
    CreateDirectoryW(dir.c_str(), nullptr);
    WriteTextFile(dir + L"\\VXApp.exe", "MZ");
    WriteTextFile(dir + L"\\VXUnInstall.exe", "MZ");
    return dir;
}

} // namespace

TEST_F(Shortcuts, DesktopFolderIsInsideThePrefixAndTheLinkReadsBack)
{
    std::wstring desktop = GetDesktopDirectory().data();
    ASSERT_FALSE(desktop.empty());
    // With no trailing separator, appending a backslash and a name yields exactly one separator.
    EXPECT_NE(L'\\', desktop.back());
    EXPECT_TRUE(IsDirectory(desktop));

    std::wstring dir = FakeInstall(L"desk");
    std::wstring target = dir + L"\\VXApp.exe";
    std::wstring link = desktop + L"\\Ostrel.lnk";
    ASSERT_TRUE(CreateShortcut(target.c_str(), dir.c_str(), L"Ostrel", target.c_str(), 0, link.c_str()));
    LinkInfo info = LoadLink(link);
    ASSERT_TRUE(info.loaded);
    EXPECT_EQ(target, info.target);
    EXPECT_EQ(dir, info.workingDir);
    EXPECT_EQ(L"Ostrel", info.description);
    EXPECT_EQ(0, info.iconIndex);
    // The icon is stored in its short form when the file system has one: it names the same file.
    wchar_t longIcon[MAX_PATH] = {};
    // GetLongPathNameW expands any 8.3 components, and _wcsicmp lets the case differ.
    GetLongPathNameW(info.iconPath.c_str(), longIcon, MAX_PATH);
    EXPECT_EQ(0, _wcsicmp(target.c_str(), longIcon));

    // A second install elsewhere replaces the link.
    std::wstring dir2 = FakeInstall(L"desk2");
    std::wstring target2 = dir2 + L"\\VXApp.exe";
    // This uses the same link path with a different target, so CreateShortcut has to overwrite the
    // existing file rather than fail on it.
    ASSERT_TRUE(CreateShortcut(target2.c_str(), dir2.c_str(), L"Ostrel", target2.c_str(), 0, link.c_str()));
    EXPECT_EQ(target2, LoadLink(link).target);
}

// The link keeps a copy of its target in the ANSI code page (1252 in the test prefix), which
// turns "安装" into "??" and "Ｇａｍｅｓ" into "Games": another folder, or none.
TEST_F(Shortcuts, TargetsOutsideTheAnsiCodePageNameTheSameFile)
{
    for (const wchar_t* folder : {L"安装", L"Ｇａｍｅｓ"})
    {
        // A fresh root on each pass keeps the links for the two folder names apart.
        std::wstring root = MakeTestFolder(L"wide");
        std::wstring base = root + L"\\" + folder;
        ASSERT_TRUE(CreateDirectoryW(base.c_str(), nullptr));
        std::wstring dir = base + L"\\Kestvane";
        CreateDirectoryW(dir.c_str(), nullptr);
        std::wstring target = dir + L"\\VXApp.exe";
        WriteTextFile(target, "MZ");
        std::wstring link = root + L"\\x.lnk";
        ASSERT_TRUE(CreateShortcut(target.c_str(), dir.c_str(), L"Ostrel", target.c_str(), 0, link.c_str()));
        LinkInfo info = LoadLink(link);
        ASSERT_TRUE(info.loaded);
        wchar_t stored[MAX_PATH] = {};
        // GetLongPathNameW returns 0 for a path that does not exist, so this proves the stored
        // target names a real file before its long form is compared.
        ASSERT_NE(0u, GetLongPathNameW(info.target.c_str(), stored, MAX_PATH)) << "the link names no file";
        EXPECT_EQ(target, std::wstring(stored));
        EXPECT_EQ(dir, info.workingDir);
    }
}

TEST_F(Shortcuts, MissingIconFileKeepsTheLongIconPath)
{
    std::wstring dir = MakeTestFolder(L"noicon");
    // The icon's folder does not exist, so no short form can be found and the path has to be
    // stored as given.
    std::wstring icon = dir + L"\\does not exist\\VXApp.exe";
    std::wstring link = dir + L"\\x.lnk";
    ASSERT_TRUE(CreateShortcut(icon.c_str(), dir.c_str(), L"Ostrel", icon.c_str(), 0, link.c_str()));
    EXPECT_EQ(icon, LoadLink(link).iconPath);
}

TEST_F(Shortcuts, SaveIntoAMissingFolderFails)
{
    std::wstring dir = MakeTestFolder(L"nofolder");
    std::wstring link = dir + L"\\missing\\x.lnk";
    // CreateShortcut does not create the link's parent folder: saving fails and leaves no file
    // behind.
    EXPECT_FALSE(CreateShortcut(L"C:\\x.exe", dir.c_str(), L"Ostrel", L"C:\\x.exe", 0, link.c_str()));
    EXPECT_FALSE(IsFile(link));
}

TEST_F(Shortcuts, ProgramsFolderHoldsBothLinks)
{
    std::wstring dir = FakeInstall(L"menu");
    std::wstring app = dir + L"\\VXApp.exe";
    std::wstring uninstaller = dir + L"\\VXUnInstall.exe";
    std::wstring folder = CommonPrograms() + L"\\Ostrel";
    // folderCreated is expected to be true below, which holds only if no earlier run left this
    // folder in place.
    ASSERT_FALSE(IsDirectory(folder)) << "the prefix is not fresh";

    ProgramsShortcuts made =
        CreateProgramsShortcuts(CSIDL_COMMON_PROGRAMS, app.c_str(), uninstaller.c_str(), dir.c_str(), L"Ostrel");
    ASSERT_TRUE(IsDirectory(folder));
    EXPECT_EQ(folder, std::wstring(made.folder.data()));
    EXPECT_TRUE(made.folderCreated);
    ASSERT_EQ(2u, made.links.size());
    EXPECT_EQ(folder + L"\\Ostrel.lnk", std::wstring(made.links[0].data()));
    // links[1] is the uninstaller's link, whose name puts a prefix before the product name. Both
    // result entries are full paths inside the folder.
    EXPECT_EQ(folder + L"\\卸载Ostrel.lnk", std::wstring(made.links[1].data()));
    LinkInfo product = LoadLink(folder + L"\\Ostrel.lnk");
    LinkInfo remover = LoadLink(folder + L"\\卸载Ostrel.lnk");
    ASSERT_TRUE(product.loaded);
    ASSERT_TRUE(remover.loaded);
    EXPECT_EQ(app, product.target);
    EXPECT_EQ(uninstaller, remover.target);
    EXPECT_EQ(dir, product.workingDir);
    EXPECT_EQ(dir, remover.workingDir);
    EXPECT_EQ(L"Ostrel", product.description);
    EXPECT_EQ(L"Ostrel", remover.description);  // the product name, not the file name

    // Reusing the existing folder for a second install.
    std::wstring dir2 = FakeInstall(L"menu2");
    ProgramsShortcuts again = CreateProgramsShortcuts(CSIDL_COMMON_PROGRAMS, (dir2 + L"\\VXApp.exe").c_str(),
                                                      (dir2 + L"\\VXUnInstall.exe").c_str(), dir2.c_str(), L"Ostrel");
    EXPECT_FALSE(again.folderCreated);  // reused: the uninstaller must not remove it as ours
    EXPECT_EQ(2u, again.links.size());
    EXPECT_EQ(dir2 + L"\\VXApp.exe", LoadLink(folder + L"\\Ostrel.lnk").target);
    EXPECT_EQ(dir2 + L"\\VXUnInstall.exe", LoadLink(folder + L"\\卸载Ostrel.lnk").target);
}

TEST_F(Shortcuts, MenuLinkPathsPastMaxPathAreRefusedNotCut)
{
    std::wstring programs = CommonPrograms();
    // A product name that makes the folder fit but neither link path.
    size_t room = MAX_PATH - 1 - programs.size() - 1;
    std::wstring name(room - 2, L'n');
    ProgramsShortcuts cut = CreateProgramsShortcuts(CSIDL_COMMON_PROGRAMS, L"C:\\x.exe", L"C:\\y.exe", L"C:\\", name.c_str());
    EXPECT_TRUE(cut.links.empty());
    std::wstring folder = programs + L"\\" + name;
    ASSERT_TRUE(IsDirectory(folder));
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
    int files = 0;
    if (find != INVALID_HANDLE_VALUE)
    {
        do
        {
            // Only files are counted, since a link written under a shortened name would show up
            // here.
            if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ++files;
        } while (FindNextFileW(find, &data));
        FindClose(find);
    }
    EXPECT_EQ(0, files) << "a link was written under a cut name";

    // A name too long for the folder itself does nothing at all.
    std::wstring huge(400, L'h');
    ProgramsShortcuts none = CreateProgramsShortcuts(CSIDL_COMMON_PROGRAMS, L"C:\\x.exe", L"C:\\y.exe", L"C:\\", huge.c_str());
    // An empty folder in the result means no folder was created or reported.
    EXPECT_TRUE(none.folder.is_empty());
}
