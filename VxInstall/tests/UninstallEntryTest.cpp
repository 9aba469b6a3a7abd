/*
 * Checks that WriteUninstallEntry leaves exactly six REG_SZ values under the uninstall key of the
 * build's registry view, each with its text and one two-byte terminator. It also checks that a
 * 64-bit reader finds the entry where the build's view lies, that a second run rewrites the path
 * values but keeps values others added, and that UninstallSubkey(true) names the Wow6432Node path.
 * ReadValue and CountValues open HKEY_LOCAL_MACHINE with an optional view flag added to KEY_READ,
 * where 0 means the process's own view. A last test checks that a failed VXReg2::Create keeps no
 * handle and that writes through it fail.
 */
#include "BuildUnderTest.h"
#include "UninstallEntry.h"
#include "VXReg2.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace {

const wchar_t kPlain[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
                         L"{5E1A0C47-93B2-4D8F-A6E0-2C7B19D4F350}";

// Same key name as kPlain, under the root BuildUnderTest gives for a 64-bit reader.
std::wstring SeenBy64Bit()
{
    return std::wstring(BuildUnderTest::kUninstallSeenBy64Bit) + L"\\{5E1A0C47-93B2-4D8F-A6E0-2C7B19D4F350}";
}

struct Value
{
    // True only when both queries in ReadValue succeed; false also when the key itself cannot be
    // opened.
    bool found = false;
    DWORD type = 0;
    std::vector<BYTE> bytes;
    std::wstring text() const
    {
        // Counts UTF-16 units as size / 2, so an odd trailing byte is dropped and the stored
        // terminator is kept, which is why the expected strings get L'\0' appended.
        return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / 2);
    }
};

Value ReadValue(const wchar_t* subkey, const wchar_t* name, REGSAM view = 0)
{
    Value v;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, subkey, 0, KEY_READ | view, &key) != ERROR_SUCCESS) return v;
    DWORD size = 0;
    // The first query, with no buffer, only reports the size in bytes; the second fills the
    // resized vector.
    if (RegQueryValueExW(key, name, nullptr, &v.type, nullptr, &size) == ERROR_SUCCESS)
    {
        v.bytes.resize(size);
        v.found = RegQueryValueExW(key, name, nullptr, &v.type, v.bytes.data(), &size) == ERROR_SUCCESS;
    }
    RegCloseKey(key);
    return v;
}

void ExpectEntry(const wchar_t* subkey, const std::wstring& dir, REGSAM view = 0)
{
    // Expected data for each value; for dir "C:\X", DisplayIcon is "C:\X\VXApp.exe".
    const std::pair<const wchar_t*, std::wstring> rows[] = {
        {L"DisplayName", L"Ostrel"},
        {L"DisplayIcon", dir + L"\\VXApp.exe"},
        {L"UninstallString", dir + L"\\VXUnInstall.exe"},
        {L"InstallLocation", dir},
        {L"DisplayVersion", L"9.3.3.0"},
        {L"Publisher", L"Halvenor"},
    };
    for (const auto& row : rows)
    {
        Value v = ReadValue(subkey, row.first, view);
        ASSERT_TRUE(v.found) << "missing value";
        EXPECT_EQ(DWORD(REG_SZ), v.type);
        // Exactly the text and one complete two-byte terminator.
        ASSERT_EQ((row.second.size() + 1) * 2, v.bytes.size());
        EXPECT_EQ(0, v.bytes[v.bytes.size() - 1]);
        EXPECT_EQ(0, v.bytes[v.bytes.size() - 2]);
        // For "Ostrel", six characters, the size check above wants (6 + 1) * 2 = 14 bytes.
        EXPECT_EQ(row.second + L'\0', v.text());
    }
}

int CountValues(const wchar_t* subkey, REGSAM view = 0)
{
    HKEY key = nullptr;
    // -1 when the key cannot be opened, so a missing key differs from one with no values (0).
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, subkey, 0, KEY_READ | view, &key) != ERROR_SUCCESS) return -1;
    DWORD count = 0;
    RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, nullptr, nullptr,
                     nullptr, nullptr);
    RegCloseKey(key);
    return int(count);
}

} // namespace

TEST(UninstallEntry, SixStringValuesWithTheirTerminators)
{
    // The build's expectation of WOW64 must match the running process, or the view checks below
    // mean nothing.
    EXPECT_EQ(BuildUnderTest::kUnderWow64, IsRunningUnderWow64());
    std::wstring dir = std::wstring(BuildUnderTest::kProgramFiles) + L"\\Kestvane\\Kestvane";
    WriteUninstallEntry(dir.c_str());
    // This process finds it under the plain path of its own view ...
    ExpectEntry(kPlain, dir);
    EXPECT_EQ(6, CountValues(kPlain));
    Value unquoted = ReadValue(kPlain, L"UninstallString");
    // c_str() ends the string at the stored terminator; the match shows the path is stored without
    // quotes.
    EXPECT_EQ(dir + L"\\VXUnInstall.exe", std::wstring(unquoted.text().c_str()));
    // ... and a 64-bit reader where the build's view lies: the 32-bit build's entry in Wow6432Node.
    ExpectEntry(SeenBy64Bit().c_str(), dir, KEY_WOW64_64KEY);
    if (BuildUnderTest::kUnderWow64)
    {
        // Under WOW64 the plain path must not exist at all in the 64-bit view.
        EXPECT_EQ(-1, CountValues(kPlain, KEY_WOW64_64KEY)) << "the entry also landed in the 64-bit view";
    }
}

TEST(UninstallEntry, SecondRunReplacesPathsAndLeavesOthersValuesAlone)
{
    WriteUninstallEntry(L"C:\\first\\Kestvane");
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, kPlain, 0, KEY_SET_VALUE, &key));
    const wchar_t foreign[] = L"kept";
    // sizeof includes the terminator: 5 wide characters, 10 bytes.
    RegSetValueExW(key, L"ForeignValue", 0, REG_SZ, reinterpret_cast<const BYTE*>(foreign), sizeof foreign);
    RegCloseKey(key);

    WriteUninstallEntry(L"D:\\Games\\Kestvane");
    ExpectEntry(kPlain, L"D:\\Games\\Kestvane");
    // The second run must leave a value it never wrote in place.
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
    EXPECT_NE(ERROR_SUCCESS, reg.Create(notAKey, L"SOFTWARE\\x", KEY_READ));
    EXPECT_EQ(nullptr, reg.handle());
    // With no handle, a write must fail instead of landing anywhere.
    EXPECT_NE(ERROR_SUCCESS, reg.SetString(L"x", L"y"));
    reg.Close();
    reg.Close();  // closing twice is harmless
}
