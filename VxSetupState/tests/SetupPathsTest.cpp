// Paths spelled one way: normalisation as a table, and short names resolved on a real disk.
#include "SetupPaths.h"

#include "TestFolders.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace {

TEST(SetupPaths, NormaliseAndJoin)
{
    struct Row
    {
        const wchar_t* in;
        const wchar_t* normal;
    };
    const Row rows[] = {
        {L"D:\\", L"D:\\"},
        {L"D:", L"D:"},
        {L"D:\\\\Kestvane", L"D:\\Kestvane"},
        {L"D:/Games//Kestvane/", L"D:\\Games\\Kestvane"},
        {L"\\\\?\\D:\\Games\\Kestvane", L"D:\\Games\\Kestvane"},
        {L"\\\\?\\UNC\\server\\share\\a", L"\\\\server\\share\\a"},
        {L"\\\\server\\\\share\\", L"\\\\server\\share"},
        {L"", L""},
    };
    for (const Row& row : rows) EXPECT_STREQ(row.normal, NormalizePath(row.in).data()) << row.in;

    // Each join wraps one Row in an array of one, with `in` as the base and `normal` as the
    // expected result of appending the same leaf. A base with or without a trailing separator must
    // give exactly one backslash before the leaf.
    const Row joins[][1] = {{{L"D:\\", L"D:\\Kestvane"}}, {{L"D:\\Games\\", L"D:\\Games\\Kestvane"}},
                            {{L"D:/Games", L"D:\\Games\\Kestvane"}}, {{L"\\\\server\\share", L"\\\\server\\share\\Kestvane"}}};
    for (const auto& join : joins) EXPECT_STREQ(join[0].normal, JoinPath(join[0].in, L"Kestvane").data()) << join[0].in;

    EXPECT_STREQ(L"\\\\?\\D:\\a\\b", ExtendedPath(L"D:/a//b").data());
    EXPECT_STREQ(L"\\\\?\\UNC\\server\\share\\a", ExtendedPath(L"\\\\server\\share\\a").data());
    EXPECT_STREQ(L"\\\\?\\D:\\a", ExtendedPath(L"\\\\?\\D:\\a").data());
}

TEST(SetupPaths, InsideAndRelative)
{
    struct Row
    {
        const wchar_t* folder;
        const wchar_t* path;
        const wchar_t* relative;  // empty: not inside
    };
    const Row rows[] = {
        {L"D:\\Kestvane", L"D:\\Kestvane\\VXApp.exe", L"VXApp.exe"},
        {L"D:\\\\Kestvane", L"D:\\Kestvane\\bin\\a.dll", L"bin\\a.dll"},       // a drive-root install as once spelled
        {L"d:\\KESTVANE\\", L"D:\\Kestvane\\VXApp.exe", L"VXApp.exe"},
        {L"D:\\", L"D:\\Kestvane", L"Kestvane"},
        {L"D:\\Kestvane", L"D:\\Kestvane", L""},
        {L"D:\\Kestvane", L"D:\\KestvaneOther\\a", L""},
        {L"D:\\Kestvane", L"C:\\Kestvane\\a", L""},
        {L"", L"D:\\a", L""},
    };
    // One column checks two functions. RelativeTo gives the part below the folder, and
    // IsInsideFolder must be true exactly when that part is non-empty. So the folder itself, a
    // sibling sharing its prefix ("KestvaneOther"), another drive and an empty folder all count as
    // outside.
    for (const Row& row : rows)
    {
        EXPECT_EQ(std::wstring(row.relative), RelativeTo(row.folder, row.path)) << row.folder << L" | " << row.path;
        EXPECT_EQ(*row.relative != 0, IsInsideFolder(row.folder, row.path)) << row.folder << L" | " << row.path;
    }
    EXPECT_TRUE(SamePath(L"D:\\Kestvane\\", L"d:/kestvane"));
    EXPECT_FALSE(SamePath(L"D:\\Kestvane", L"D:\\Kestvane2"));
    // Two empty paths are not the same path, so an unset path never matches another unset one.
    EXPECT_FALSE(SamePath(L"", L""));
}

// A folder named outside the ANSI code page has a short name of another spelling; a file below
// it that is gone already (as the uninstaller's files are when it looks at the links) still
// compares by its folder.
TEST(SetupPaths, ShortNamesAreResolved)
{
    std::wstring root = MakeTestFolder(L"short");
    std::wstring folder = root + L"\\\x5B89\x88C5\x76EE\x5F55 Kestvane Folder";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    std::vector<wchar_t> buffer(1024, L'\0');
    DWORD n = GetShortPathNameW(folder.c_str(), buffer.data(), DWORD(buffer.size()));
    ASSERT_GT(n, 0u);
    std::wstring shortFolder(buffer.data());
    // When the short spelling equals the long one, the volume gives no 8.3 names and the
    // comparisons below would prove nothing.
    if (shortFolder == folder) GTEST_SKIP() << "this volume gives no short names";

    // On failure the message shows what LongPathOf resolved the short spelling to.
    EXPECT_TRUE(SamePath(shortFolder.c_str(), folder.c_str())) << shortFolder << L" = " << LongPathOf(shortFolder.c_str()).data();
    // The file does not exist, yet both spellings must match: the folder part is resolved and the
    // leaf compared without regard to case.
    EXPECT_TRUE(SamePath((shortFolder + L"\\VXApp.exe").c_str(), (folder + L"\\vxapp.EXE").c_str()));
    EXPECT_TRUE(IsInsideFolder(folder.c_str(), (shortFolder + L"\\VXApp.exe").c_str()));
    EXPECT_EQ(std::wstring(L"bin\\a.dll"), RelativeTo(shortFolder.c_str(), (folder + L"\\bin\\a.dll").c_str()));
    // A file in the folder's parent is outside it.
    EXPECT_FALSE(IsInsideFolder(folder.c_str(), (root + L"\\VXApp.exe").c_str()));
}

} // namespace
