// The markers of runs in the registry: a marker left by a process that ended leads the next
// start to the folders its run made, which go only when empty; one of a process that still
// runs is left alone; nothing of ours stays in the registry once the markers are gone.
#include "RunMarker.h"

#include "JournalRecovery.h"
#include "TestFolders.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace {

// A marker as a process that ended left it: its start time (0) can match no running process.
void PlantMarker(const wchar_t* name, const std::wstring& installDir, const std::wstring& first)
{
    const std::wstring text = installDir + L"|" + first;
    ASSERT_EQ(ERROR_SUCCESS, RegSetKeyValueW(HKEY_LOCAL_MACHINE, kRunMarkerKey, name, REG_SZ, text.c_str(),
                                             DWORD((text.size() + 1) * sizeof(wchar_t))));
}

bool KeyThere(const wchar_t* subkey)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, subkey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

} // namespace

TEST(RunMarker, AnEndedRunsChainGoesOnlyWhereEmptyAndOurs)
{
    const std::wstring base = MakeTestFolder(L"markers");
    struct Row
    {
        const wchar_t* name;
        std::wstring installDir, first;     // as the marker names them
        std::vector<std::wstring> folders;  // made before the start
        std::wstring file;                  // a file of someone else's there, or none
        std::vector<std::wstring> gone, kept;
    } rows[] = {
        // Killed right after making its chain: the chain goes, the folder above stays.
        {L"11-0000000000000000", base + L"\\a\\b\\c", base + L"\\a", {base + L"\\a", base + L"\\a\\b", base + L"\\a\\b\\c"},
         L"", {base + L"\\a"}, {base}},
        // The install folder holds a file: nothing is removed, neither file nor folder.
        {L"12-0000000000000000", base + L"\\x\\y", base + L"\\x", {base + L"\\x", base + L"\\x\\y"},
         base + L"\\x\\y\\user.txt", {}, {base + L"\\x\\y\\user.txt", base + L"\\x\\y"}},
        // A first folder that is not above the install folder names nothing of the run's.
        {L"13-0000000000000000", base + L"\\p\\q", base + L"\\other", {base + L"\\p", base + L"\\p\\q", base + L"\\other"},
         L"", {}, {base + L"\\p\\q", base + L"\\other"}},
        // No chain: the folder was there before the run.
        {L"14-0000000000000000", base + L"\\there", L"", {base + L"\\there"}, L"", {}, {base + L"\\there"}},
    };
    for (const Row& row : rows)
    {
        for (const std::wstring& folder : row.folders) ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
        if (!row.file.empty())
        {
            ASSERT_TRUE(WriteTextFile(row.file, "mine"));
        }
        PlantMarker(row.name, row.installDir, row.first);
    }
    // Their folders join those the next start looks in for a journal.
    const std::vector<CUIString> looked = JournalFolders({});
    for (const Row& row : rows)
    {
        bool listed = false;
        for (const CUIString& folder : looked) listed = listed || folder.compare_no_case(row.installDir.c_str()) == 0;
        EXPECT_TRUE(listed) << row.name;
    }

    EXPECT_EQ(std::size(rows), SettleRunMarkers().size());
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        for (const std::wstring& path : row.gone) EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(path.c_str())) << path;
        for (const std::wstring& path : row.kept) EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(path.c_str())) << path;
    }
    EXPECT_FALSE(KeyThere(kRunMarkerKey)) << "markers left";
    EXPECT_FALSE(KeyThere(L"SOFTWARE\\Kestvane")) << "an empty key left";
}

// A marker whose folder still holds a journal stays with it (the journal is the run's to take
// back); the marker of this process, which runs, is not an unfinished run's.
TEST(RunMarker, StaysWhileItsRunIsUnfinishedOrRuns)
{
    const std::wstring dir = MakeTestFolder(L"marker-journal");
    ASSERT_TRUE(WriteTextFile(JournalFileOf(dir.c_str()).data(), "VXJOURNAL 1\n"));
    PlantMarker(L"21-0000000000000000", dir, dir);
    ASSERT_TRUE(WriteRunMarker(dir.c_str(), CUIString()));
    ASSERT_EQ(1u, ReadRunMarkers().size()) << "this process's own marker is not an unfinished run's";
    EXPECT_TRUE(SettleRunMarkers().empty());
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(dir.c_str()));

    ASSERT_TRUE(DeleteFileW(JournalFileOf(dir.c_str()).data()));
    EXPECT_EQ(1u, SettleRunMarkers().size());
    EXPECT_TRUE(KeyThere(kRunMarkerKey)) << "this process's marker went with the other";
    DeleteRunMarker();
    EXPECT_FALSE(KeyThere(L"SOFTWARE\\Kestvane")) << "an empty key left";
}
