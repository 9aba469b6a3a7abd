/*
 * These tests check where the uninstall entry and the Start-menu links get written, and in what
 * form. They read the registry directly through the 32-bit and 64-bit views and compare each of
 * the six string values byte for byte with what a given folder must produce. Key-opening functions
 * are passed to WriteUninstallEntry, RegisterInstallation and FinishInstallation to act as a
 * standard user (machine key refused), a user with no rights, or a machine key opened read-only.
 * That drives the fallback to the user's list and the taking back of a failed installation. The
 * tests share one registry and depend on their order: later tests first delete the machine entry
 * and menus that earlier ones made.
 */
#include "BuildUnderTest.h"
#include "LinkTarget.h"
#include "Registration.h"
#include "UninstallEntry.h"
#include "VXReg2.h"

#include "TestFolders.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <string>
#include <vector>

namespace {

// The entry's path as this process names it; which view it lands in depends on the process's
// bitness and on any view flag used to open it.
const wchar_t kPlain[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
                         L"{5E1A0C47-93B2-4D8F-A6E0-2C7B19D4F350}";

std::wstring SeenBy64Bit()
{
    // The path a 64-bit reader uses for the build's entry: the build's own list path followed by
    // the same product key.
    return std::wstring(BuildUnderTest::kUninstallSeenBy64Bit) + L"\\{5E1A0C47-93B2-4D8F-A6E0-2C7B19D4F350}";
}

// One raw registry value; found stays false when the key or value is missing. text() reads the
// bytes as UTF-16 including any terminator, which is why comparisons append L'\0'; an odd trailing
// byte is dropped by the division.
struct Value
{
    bool found = false;
    DWORD type = 0;
    std::vector<BYTE> bytes;
    std::wstring text() const
    {
        return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / 2);
    }
};

const wchar_t kUser[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
                        L"{5E1A0C47-93B2-4D8F-A6E0-2C7B19D4F350}";

// The value is queried twice: first with no buffer to learn its size, then into bytes of that
// size. The view is OR'd into KEY_READ to pick the 32- or 64-bit view; 0 keeps the process's own
// view.
Value ReadValue(const wchar_t* subkey, const wchar_t* name, REGSAM view = 0, HKEY root = HKEY_LOCAL_MACHINE)
{
    Value v;
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, subkey, 0, KEY_READ | view, &key) != ERROR_SUCCESS) return v;
    DWORD size = 0;
    if (RegQueryValueExW(key, name, nullptr, &v.type, nullptr, &size) == ERROR_SUCCESS)
    {
        v.bytes.resize(size);
        v.found = RegQueryValueExW(key, name, nullptr, &v.type, v.bytes.data(), &size) == ERROR_SUCCESS;
    }
    RegCloseKey(key);
    return v;
}

// Each of the six values must be present as REG_SZ with its exact length. For dir
// "D:\\Games\\Kestvane" (17 characters), InstallLocation must be (17 + 1) * 2 = 36 bytes with the
// last two zero.
void ExpectEntry(const wchar_t* subkey, const std::wstring& dir, REGSAM view = 0, HKEY root = HKEY_LOCAL_MACHINE)
{
    const std::pair<const wchar_t*, std::wstring> rows[] = {
        {L"DisplayName", L"Ostrel"},
        {L"DisplayIcon", dir + L"\\VXApp.exe"},
        {L"UninstallString", L"\"" + dir + L"\\VXUnInstall.exe\""},
        {L"InstallLocation", dir},
        {L"DisplayVersion", L"9.3.3.0"},
        {L"Publisher", L"Halvenor"},
    };
    for (const auto& row : rows)
    {
        Value v = ReadValue(subkey, row.first, view, root);
        // An ASSERT here leaves only this helper, not the calling test; the test goes on.
        ASSERT_TRUE(v.found) << "missing value";
        EXPECT_EQ(DWORD(REG_SZ), v.type);
        // Exactly the text and one complete two-byte terminator.
        ASSERT_EQ((row.second.size() + 1) * 2, v.bytes.size());
        EXPECT_EQ(0, v.bytes[v.bytes.size() - 1]);
        EXPECT_EQ(0, v.bytes[v.bytes.size() - 2]);
        EXPECT_EQ(row.second + L'\0', v.text());
    }
}

// Returns -1 when the key cannot be opened. So -1 means the entry key is absent from that view,
// and 6 means exactly the six values are there.
int CountValues(const wchar_t* subkey, REGSAM view = 0, HKEY root = HKEY_LOCAL_MACHINE)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, subkey, 0, KEY_READ | view, &key) != ERROR_SUCCESS) return -1;
    DWORD count = 0;
    RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, nullptr, nullptr,
                     nullptr, nullptr);
    RegCloseKey(key);
    return int(count);
}

} // namespace

TEST(UninstallEntry, SixStringValuesWithTheirTerminators)
{
    // The build's own notion of running under WOW64 must agree with the run-time check, since the
    // expected views below rest on it.
    EXPECT_EQ(BuildUnderTest::kUnderWow64, IsRunningUnderWow64());
    std::wstring dir = std::wstring(BuildUnderTest::kProgramFiles) + L"\\Kestvane\\Kestvane";
    EXPECT_EQ(UninstallEntryPlace::Machine, WriteUninstallEntry(dir.c_str()));
    // This process finds it under the plain path of its own view ...
    ExpectEntry(kPlain, dir);
    EXPECT_EQ(6, CountValues(kPlain));
    // Quoted: a folder with spaces is one program, not "C:\Program" with arguments.
    Value command = ReadValue(kPlain, L"UninstallString");
    EXPECT_EQ(L"\"" + dir + L"\\VXUnInstall.exe\"", std::wstring(command.text().c_str()));
    // ... and a 64-bit reader where the build's view lies: the 32-bit build's entry in Wow6432Node.
    ExpectEntry(SeenBy64Bit().c_str(), dir, KEY_WOW64_64KEY);
    // Only a 32-bit process under WOW64 has a separate 64-bit view where kPlain must stay absent.
    // A 64-bit process opening kPlain in its own view would find the entry itself.
    if (BuildUnderTest::kUnderWow64)
    {
        EXPECT_EQ(-1, CountValues(kPlain, KEY_WOW64_64KEY)) << "the entry also landed in the 64-bit view";
    }
    EXPECT_EQ(-1, CountValues(kUser, 0, HKEY_CURRENT_USER));  // nothing in the user's list
}

// A second write for another folder must overwrite the path values and leave ForeignValue, set in
// between, in place. So the writer must not delete and recreate the key.
TEST(UninstallEntry, SecondRunReplacesPathsAndLeavesOthersValuesAlone)
{
    WriteUninstallEntry(L"C:\\first\\Kestvane");
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, kPlain, 0, KEY_SET_VALUE, &key));
    const wchar_t foreign[] = L"kept";
    // sizeof foreign counts the terminator: 5 characters, 10 bytes. That is why text() returns
    // "kept" followed by one null.
    RegSetValueExW(key, L"ForeignValue", 0, REG_SZ, reinterpret_cast<const BYTE*>(foreign), sizeof foreign);
    RegCloseKey(key);

    WriteUninstallEntry(L"D:\\Games\\Kestvane");
    ExpectEntry(kPlain, L"D:\\Games\\Kestvane");
    EXPECT_EQ(L"kept" + std::wstring(1, L'\0'), ReadValue(kPlain, L"ForeignValue").text());
}

TEST(UninstallEntry, UnderWow64TheKeyLandsInThe32BitView)
{
    EXPECT_STREQ(L"SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
                 L"{5E1A0C47-93B2-4D8F-A6E0-2C7B19D4F350}",
                 UninstallSubkey(true).data());
    WriteUninstallEntry(L"C:\\Program Files (x86)\\Kestvane\\Kestvane", true);
    // A 32-bit reader sees it under the plain path.
    ExpectEntry(kPlain, L"C:\\Program Files (x86)\\Kestvane\\Kestvane", KEY_WOW64_32KEY);
}

TEST(VXReg2, CreateFailureLeavesNoHandleAndWritesNothing)
{
    VXReg2 reg;
    HKEY notAKey = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x1234));
    // Create on a handle that names no open key must fail and leave handle() null. The following
    // SetString on the unopened object must fail too.
    EXPECT_NE(ERROR_SUCCESS, reg.Create(notAKey, L"SOFTWARE\\x", KEY_READ));
    EXPECT_EQ(nullptr, reg.handle());
    EXPECT_NE(ERROR_SUCCESS, reg.SetString(L"x", L"y"));
    reg.Close();
    reg.Close();  // closing twice is harmless
}

namespace {

// The machine-wide key refused, as it is to a standard user; other keys opened for real.
LSTATUS RefuseMachineKey(VXReg2& key, HKEY root, const wchar_t* subkey, REGSAM access)
{
    if (root == HKEY_LOCAL_MACHINE) return ERROR_ACCESS_DENIED;
    return key.Create(root, subkey, access);
}

// Makes every open fail, so the writer can only report UninstallEntryPlace::None.
LSTATUS RefuseEveryKey(VXReg2&, HKEY, const wchar_t*, REGSAM) { return ERROR_ACCESS_DENIED; }

// The buffer starts zeroed, so a failed lookup yields an empty path.
std::wstring ShellFolder(int csidl)
{
    wchar_t buffer[MAX_PATH] = {};
    SHGetSpecialFolderPathW(nullptr, buffer, csidl, FALSE);
    return buffer;
}

} // namespace

// The machine-wide entry gone, in both views.
void RemoveMachineEntries()
{
    // Both views are cleared because a 32-bit and a 64-bit entry may both exist. The Uninstall
    // list itself must open, and a missing product key counts as already gone.
    for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY})
    {
        HKEY list = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
                                               0, KEY_ALL_ACCESS | view, &list));
        LSTATUS gone = RegDeleteTreeW(list, kUninstallProductCode);
        RegCloseKey(list);
        ASSERT_TRUE(gone == ERROR_SUCCESS || gone == ERROR_FILE_NOT_FOUND);
    }
}

// Runs in its own fresh prefix, like the rest of this program: the keys start absent.
TEST(UninstallEntry, WithoutTheMachineWideKeyTheEntryGoesToTheUsersListAndSaysSo)
{
    // The tests above wrote the machine-wide entry: start without it.
    RemoveMachineEntries();
    std::wstring dir = L"C:\\Users\\me\\AppData\\Local\\Kestvane files\\Kestvane";
    // With the machine key refused, the entry falls back to the current user's list and the return
    // value says so. Neither machine view may hold it.
    EXPECT_EQ(UninstallEntryPlace::CurrentUser, WriteUninstallEntry(dir.c_str(), true, &RefuseMachineKey));
    ExpectEntry(kUser, dir, 0, HKEY_CURRENT_USER);
    EXPECT_EQ(6, CountValues(kUser, 0, HKEY_CURRENT_USER));
    EXPECT_EQ(-1, CountValues(kPlain, KEY_WOW64_32KEY));
    EXPECT_EQ(-1, CountValues(kPlain, KEY_WOW64_64KEY));

    // With every key refused nothing is written; the user entry from above is then deleted so
    // later tests start without it.
    EXPECT_EQ(UninstallEntryPlace::None, WriteUninstallEntry(dir.c_str(), false, &RefuseEveryKey));
    RegDeleteTreeW(HKEY_CURRENT_USER, kUser);
}

TEST(Registration, MenuLinksFollowTheEntryIntoTheUsersOwnMenu)
{
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    std::wstring dir = MakeTestFolder(L"register") + L"\\Kestvane";
    CreateDirectoryW(dir.c_str(), nullptr);
    WriteTextFile(dir + L"\\VXApp.exe", "MZ");
    WriteTextFile(dir + L"\\VXUnInstall.exe", "MZ");
    std::wstring userMenu = ShellFolder(CSIDL_PROGRAMS) + L"\\Ostrel";
    std::wstring commonMenu = ShellFolder(CSIDL_COMMON_PROGRAMS) + L"\\Ostrel";
    // Both menu folders must be absent at the start, or folderCreated and the common-menu check
    // below would prove nothing.
    ASSERT_FALSE(IsDirectory(userMenu)) << "the prefix is not fresh";
    ASSERT_FALSE(IsDirectory(commonMenu)) << "the prefix is not fresh";

    // As a standard user, the menu goes into the user's own Programs folder. links[0] must lead to
    // VXApp.exe and links[1] to VXUnInstall.exe, and the all-users menu stays untouched.
    InstallRegistration user = RegisterInstallation(dir.c_str(), false, &RefuseMachineKey);
    EXPECT_EQ(UninstallEntryPlace::CurrentUser, user.entryPlace);
    ExpectEntry(kUser, dir, 0, HKEY_CURRENT_USER);
    EXPECT_EQ(userMenu, std::wstring(user.menu.folder.data()));
    EXPECT_TRUE(user.menu.folderCreated);
    ASSERT_EQ(2u, user.menu.links.size());
    EXPECT_EQ(userMenu + L"\\Ostrel.lnk", std::wstring(user.menu.links[0].data()));
    EXPECT_EQ(userMenu + L"\\卸载Ostrel.lnk", std::wstring(user.menu.links[1].data()));
    EXPECT_EQ(dir + L"\\VXApp.exe", std::wstring(LinkTarget((userMenu + L"\\Ostrel.lnk").c_str())));
    EXPECT_EQ(dir + L"\\VXUnInstall.exe", std::wstring(LinkTarget((userMenu + L"\\卸载Ostrel.lnk").c_str())));
    EXPECT_FALSE(IsDirectory(commonMenu));

    // With the rights, all users get the entry and the menu.
    InstallRegistration machine = RegisterInstallation(dir.c_str(), false, &CreateKeyForWriting);
    EXPECT_EQ(UninstallEntryPlace::Machine, machine.entryPlace);
    ExpectEntry(kPlain, dir);
    EXPECT_EQ(commonMenu, std::wstring(machine.menu.folder.data()));
    EXPECT_EQ(dir + L"\\VXApp.exe", std::wstring(LinkTarget((commonMenu + L"\\Ostrel.lnk").c_str())));
    CoUninitialize();
}

namespace {
// The machine-wide key opens, but its handle may only read: no value can be written into it.
LSTATUS ReadOnlyMachineKey(VXReg2& key, HKEY root, const wchar_t* subkey, REGSAM)
{
    // Non-machine roots are refused, so there is no fallback to the user's list. The machine key
    // opens with KEY_READ whatever access is asked, so the key can exist while every value write
    // fails.
    if (root != HKEY_LOCAL_MACHINE) return ERROR_ACCESS_DENIED;
    return key.Create(root, subkey, KEY_READ);
}
} // namespace

// An entry whose values cannot be written would lack its UninstallString: a failure like a record
// that cannot be written, and the run is taken back (the entry key, the menu, the files).
TEST(Registration, AnEntryWithoutItsValuesFailsTheInstallationAndTakesItBack)
{
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    RemoveMachineEntries();
    const std::wstring dir = MakeTestFolder(L"entry-fails") + L"\\Kestvane";
    // This gives Failed, not None: a key opened but left without its values. The key it may have
    // created is cleared again below.
    EXPECT_EQ(UninstallEntryPlace::Failed, WriteUninstallEntry(dir.c_str(), false, &ReadOnlyMachineKey));
    RemoveMachineEntries();

    // The tests above made the menus: start without them.
    const std::wstring menus[] = {ShellFolder(CSIDL_PROGRAMS) + L"\\Ostrel", ShellFolder(CSIDL_COMMON_PROGRAMS) + L"\\Ostrel"};
    // Removes the links and folder made by the earlier test. RemoveDirectoryW removes only an
    // empty folder, so the assert also catches any other content left there.
    for (const std::wstring& menu : menus)
    {
        DeleteFileW((menu + L"\\Ostrel.lnk").c_str());
        DeleteFileW((menu + L"\\卸载Ostrel.lnk").c_str());
        RemoveDirectoryW(menu.c_str());
        ASSERT_FALSE(IsDirectory(menu));
    }
    ASSERT_TRUE(CreateDirectoryW(dir.c_str(), nullptr));
    ASSERT_TRUE(WriteTextFile(dir + L"\\VXApp.exe", "MZ"));
    // The journal lists the folder and file as made by this run; that is what FinishInstallation
    // must take back when the entry fails.
    CInstallJournal journal;
    journal.AddFolder(dir.c_str());
    journal.AddFile((dir + L"\\VXApp.exe").c_str());
    // Expected: the installation is not kept and is undone. The folder, the entry in both views
    // and both menu folders must all be gone.
    FinishedInstallation finished = FinishInstallation(dir.c_str(), journal, &ReadOnlyMachineKey);
    EXPECT_FALSE(finished.kept);
    EXPECT_TRUE(finished.undone);
    EXPECT_FALSE(IsDirectory(dir)) << "the installation stayed";
    EXPECT_EQ(-1, CountValues(kPlain, KEY_WOW64_32KEY)) << "the entry stayed";
    EXPECT_EQ(-1, CountValues(kPlain, KEY_WOW64_64KEY)) << "the entry stayed";
    for (const std::wstring& menu : menus) EXPECT_FALSE(IsDirectory(menu)) << "the menu stayed";
    CoUninitialize();
}
