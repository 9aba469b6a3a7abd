// The install record of a run: built from what the run's journal holds, written into the install
// folder and read back, joined with the record of an earlier installation.
#include "InstallRecordFile.h"
#include "TestFolders.h"

#include <gtest/gtest.h>

namespace {

// Maps each shell place to a fixed folder, so RecordOfJournal resolves links and menu folders
// against known paths instead of the real shell; any other place gives an empty string.
CUIString FakePlace(ShellPlace place)
{
    switch (place)
    {
    case ShellPlace::Desktop: return L"C:\\users\\me\\Desktop";
    case ShellPlace::CommonPrograms: return L"C:\\ProgramData\\Start Menu\\Programs";
    case ShellPlace::UserPrograms: return L"C:\\users\\me\\Start Menu\\Programs";
    }
    return CUIString();
}

// A journal item with no backup path and its last flag false, which is all a record needs from it.
JournalItem Item(const wchar_t* path, JournalKind kind) { return JournalItem{path, kind, CUIString(), false}; }

TEST(InstallRecordFile, TheJournalOfARunBecomesItsRecord)
{
    const CUIString dir = L"C:\\Program Files\\Kestvane\\Kestvane";
    std::vector<JournalItem> items = {
        Item(L"C:\\Program Files\\Kestvane", JournalKind::Folder),
        Item(L"C:\\Program Files\\Kestvane\\Kestvane", JournalKind::Folder),
        Item(L"C:\\Program Files\\Kestvane\\Kestvane\\sounds", JournalKind::Folder),
        Item(L"C:\\Program Files\\Kestvane\\Kestvane\\sounds\\start.wav", JournalKind::File),
        Item(L"C:\\PROGRAM FILES\\kestvane\\Kestvane\\VXApp.exe", JournalKind::ReplacedFile),  // case differs
        Item(L"C:\\Program Files\\Kestvane\\Kestvane\\VXApp.exe", JournalKind::File),         // once only
        Item(L"C:\\Program Files\\Kestvane\\KestvaneOther\\x.dll", JournalKind::File),        // a sibling: not ours
        Item(L"C:\\Windows\\win.ini", JournalKind::File),
        Item(L"C:\\users\\me\\Desktop\\Ostrel.lnk", JournalKind::Link),
        Item(L"C:\\ProgramData\\Start Menu\\Programs\\Ostrel", JournalKind::MenuFolder),
        Item(L"C:\\ProgramData\\Start Menu\\Programs\\Ostrel\\卸载Ostrel.lnk", JournalKind::Link),
        Item(L"C:\\Elsewhere\\Ostrel.lnk", JournalKind::Link),
    };
    // The record keeps only what lies under dir or under a place that FakePlace names, with paths
    // made relative to that folder.
    InstallRecord r = RecordOfJournal(dir, items, UninstallEntryPlace::Machine, true, &FakePlace);
    // A machine entry with the flag true becomes MachineWow6432; the two checks at the end show
    // that CurrentUser ignores the flag and that Machine with false stays Machine.
    EXPECT_EQ(RecordEntry::MachineWow6432, r.entry);
    // Only the folder above dir counts as a parent, so the count is 1; dir itself is not listed as
    // a folder.
    EXPECT_EQ(1, r.createdParents);
    EXPECT_EQ(std::vector<std::wstring>({L"sounds"}), r.folders);
    // Replaced and created files are both files. The two VXApp.exe items differ only in the case
    // of the dir part, so they match dir and collapse to one entry. KestvaneOther shares dir's
    // text but not a separator after it, so it is dropped, and so is win.ini.
    EXPECT_EQ(std::vector<std::wstring>({L"sounds\\start.wav", L"VXApp.exe"}), r.files);
    ASSERT_EQ(2u, r.links.size());
    EXPECT_TRUE((r.links[0] == RecordLink{ShellPlace::Desktop, L"Ostrel.lnk"}));
    // Each link is stored as its place plus the path below it; the link under C:\Elsewhere lies
    // under no place and is dropped.
    EXPECT_TRUE((r.links[1] == RecordLink{ShellPlace::CommonPrograms, L"Ostrel\\卸载Ostrel.lnk"}));
    ASSERT_EQ(1u, r.menuFolders.size());
    EXPECT_EQ(L"Ostrel", r.menuFolders[0].path);

    EXPECT_EQ(RecordEntry::CurrentUser, RecordOfJournal(dir, {}, UninstallEntryPlace::CurrentUser, true, &FakePlace).entry);
    EXPECT_EQ(RecordEntry::Machine, RecordOfJournal(dir, {}, UninstallEntryPlace::Machine, false, &FakePlace).entry);
}

TEST(InstallRecordFile, WrittenReadBackAndJoinedWithAnEarlierOne)
{
    std::wstring dir = MakeTestFolder(L"record");
    // An empty folder has no record yet, which reads as missing rather than as damaged.
    RecordFileRead none = ReadInstallRecordFile(dir.c_str());
    EXPECT_TRUE(none.missing);

    InstallRecord first;
    first.entry = RecordEntry::Machine;
    first.createdParents = 2;
    first.files = {L"a.txt", L"中文\\b.txt"};
    ASSERT_TRUE(WriteInstallRecordFile(dir.c_str(), first));
    InstallRecord second;
    second.entry = RecordEntry::CurrentUser;
    second.files = {L"a.txt", L"c.txt"};
    // The second write joins the record already on disk. The entry comes from the second record,
    // the parent count of 2 from the first because the second's is 0, and the files are a union in
    // first-seen order: a.txt, 中文\b.txt, c.txt.
    ASSERT_TRUE(WriteInstallRecordFile(dir.c_str(), second));
    // The .new file used while writing does not remain after a successful write.
    EXPECT_FALSE(IsFile(dir + L"\\VXInstall.rec.new"));

    RecordFileRead read = ReadInstallRecordFile(dir.c_str());
    ASSERT_FALSE(read.missing);
    ASSERT_EQ(RecordStatus::Ok, read.read.status);
    EXPECT_EQ(RecordEntry::CurrentUser, read.read.record.entry);
    EXPECT_EQ(2, read.read.record.createdParents);
    EXPECT_EQ(std::vector<std::wstring>({L"a.txt", L"中文\\b.txt", L"c.txt"}), read.read.record.files);

    // A damaged record is not joined: the new one replaces it.
    ASSERT_TRUE(WriteTextFile(dir + L"\\VXInstall.rec", "VXREC 1\nfile ..\\x\n"));
    // A path that climbs out of the folder marks the whole record as PathOutside.
    EXPECT_EQ(RecordStatus::PathOutside, ReadInstallRecordFile(dir.c_str()).read.status);
    ASSERT_TRUE(WriteInstallRecordFile(dir.c_str(), second));
    read = ReadInstallRecordFile(dir.c_str());
    ASSERT_EQ(RecordStatus::Ok, read.read.status);
    EXPECT_EQ(second.files, read.read.record.files);
}

} // namespace
