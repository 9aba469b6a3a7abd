#include "InstallJournal.h"

#include "InstallRecordFile.h"
#include "JournalFile.h"
#include "JournalRecovery.h"
#include "UninstallEntry.h"

#include "TestFolders.h"
#include "UnzipCore7z.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

FILETIME WriteTime(const std::wstring& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data);
    return data.ftLastWriteTime;
}

bool SameTime(const FILETIME& a, const FILETIME& b)
{
    return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

// What the extraction library does with a file it replaces, after its report: the new bytes
// beside it, then two renames. `steps` stops early, as a kill would.
void Replace(const std::wstring& path, const std::string& bytes, int steps = 3)
{
    if (steps < 1) return;
    ASSERT_TRUE(WriteTextFile(path + L".~vxnew", bytes));
    if (steps < 2) return;
    ASSERT_TRUE(MoveFileExW(path.c_str(), (path + L".~vxold").c_str(), 0));
    if (steps < 3) return;
    ASSERT_TRUE(MoveFileExW((path + L".~vxnew").c_str(), path.c_str(), 0));
}

DWORD Attributes(const std::wstring& path) { return GetFileAttributesW(path.c_str()); }

} // namespace

// A reinstall undone: new folders and files go, replaced files get their old bytes and time
// back, files the run never touched stay, and the copies are gone.
TEST(InstallJournal, RollbackLeavesTheFolderAsItWas)
{
    std::wstring root = MakeTestFolder(L"journal");
    const std::string oldBytes(300000, 'o');
    ASSERT_TRUE(WriteTextFile(root + L"\\app.exe", oldBytes));
    ASSERT_TRUE(WriteTextFile(root + L"\\user.cfg", "kept"));
    FILETIME oldTime = {0x12345678, 0x01d00000};
    {
        HANDLE h = CreateFileW((root + L"\\app.exe").c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, h);
        SetFileTime(h, nullptr, nullptr, &oldTime);
        CloseHandle(h);
    }

    const DWORD odd = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    ASSERT_TRUE(SetFileAttributesW((root + L"\\app.exe").c_str(), odd));
    // A backup left by an older installer's run: not this run's, gone at the report.
    ASSERT_TRUE(WriteTextFile(root + L"\\app.exe.~vxold", "stale"));

    CInstallJournal journal;
    journal.OnLibraryReport((root + L"\\app.exe").c_str(), VX7Z_REPLACED_FILE);
    EXPECT_FALSE(IsFile(root + L"\\app.exe.~vxold"));
    Replace(root + L"\\app.exe", "new");
    ASSERT_TRUE(CreateDirectoryW((root + L"\\bin").c_str(), nullptr));
    journal.OnLibraryReport((root + L"\\bin").c_str(), VX7Z_CREATED_FOLDER);
    journal.OnLibraryReport((root + L"\\bin\\a.dll").c_str(), VX7Z_CREATED_FILE);
    ASSERT_TRUE(WriteTextFile(root + L"\\bin\\a.dll", "a"));
    // Reported but never written (the extraction was stopped first): nothing to remove.
    journal.OnLibraryReport((root + L"\\bin\\b.dll").c_str(), VX7Z_CREATED_FILE);
    EXPECT_FALSE(journal.WriteFailed());

    std::vector<JournalItem> items = journal.Items();
    ASSERT_EQ(4u, items.size());
    EXPECT_EQ(JournalKind::ReplacedFile, items[0].kind);
    EXPECT_FALSE(items[0].backup.is_empty());
    std::vector<Lomar::CUIString> folders = journal.Paths(JournalKind::Folder);
    ASSERT_EQ(1u, folders.size());
    EXPECT_EQ(root + L"\\bin", std::wstring(folders[0].data()));

    std::vector<size_t> steps;
    EXPECT_TRUE(journal.Rollback(0, [&](size_t undone, size_t total) {
        EXPECT_EQ(4u, total);
        steps.push_back(undone);
    }));
    EXPECT_EQ((std::vector<size_t>{1, 2, 3, 4}), steps);
    EXPECT_EQ(oldBytes, ReadFileBytes(root + L"\\app.exe"));
    EXPECT_TRUE(SameTime(oldTime, WriteTime(root + L"\\app.exe")));
    EXPECT_EQ(odd, Attributes(root + L"\\app.exe") & (odd | FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ("kept", ReadFileBytes(root + L"\\user.cfg"));
    EXPECT_FALSE(IsDirectory(root + L"\\bin"));
    EXPECT_FALSE(IsFile(std::wstring(items[0].backup.data())));
    EXPECT_EQ(0u, journal.Count());
}

// What cannot be undone stays listed and the rollback says so; a later rollback finishes it.
TEST(InstallJournal, WhatCannotBeUndoneStaysListed)
{
    std::wstring root = MakeTestFolder(L"journal-held");
    CInstallJournal journal;
    ASSERT_TRUE(CreateDirectoryW((root + L"\\d").c_str(), nullptr));
    journal.AddFolder((root + L"\\d").c_str());
    ASSERT_TRUE(WriteTextFile(root + L"\\d\\f.bin", "x"));
    journal.AddFile((root + L"\\d\\f.bin").c_str());
    HANDLE held = CreateFileW((root + L"\\d\\f.bin").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    EXPECT_FALSE(journal.Rollback());
    EXPECT_EQ(2u, journal.Count());
    EXPECT_TRUE(IsFile(root + L"\\d\\f.bin"));
    CloseHandle(held);
    EXPECT_TRUE(journal.Rollback());
    EXPECT_FALSE(IsDirectory(root + L"\\d"));
}

// Keeping the run drops the copies and leaves the record; a mark limits the rollback to the
// attempt after it. Reports come from several threads at once.
TEST(InstallJournal, CommitAndMarks)
{
    std::wstring root = MakeTestFolder(L"journal-commit");
    ASSERT_TRUE(WriteTextFile(root + L"\\old.txt", "old"));
    CInstallJournal journal;
    journal.OnLibraryReport((root + L"\\old.txt").c_str(), VX7Z_REPLACED_FILE);
    Replace(root + L"\\old.txt", "new");
    std::wstring backup = journal.Items()[0].backup.data();
    ASSERT_TRUE(IsFile(backup));
    journal.Commit();
    EXPECT_FALSE(IsFile(backup));
    EXPECT_EQ("new", ReadFileBytes(root + L"\\old.txt"));
    EXPECT_EQ(1u, journal.Count());

    size_t mark = journal.Mark();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i)
            {
                std::wstring path = root + L"\\t" + std::to_wstring(t) + L"_" + std::to_wstring(i);
                WriteTextFile(path, "x");
                journal.OnLibraryReport(path.c_str(), VX7Z_CREATED_FILE);
            }
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(201u, journal.Count());
    EXPECT_TRUE(journal.Rollback(mark));
    EXPECT_EQ(1u, journal.Count());
    EXPECT_FALSE(IsFile(root + L"\\t3_49"));
    EXPECT_EQ("new", ReadFileBytes(root + L"\\old.txt"));
}

// A kept run makes the new bytes of each file it replaced durable before its backup goes (a
// power cut then finds new bytes or old ones); files it created only are not flushed, so a
// fresh install pays nothing for it.
TEST(InstallJournal, AKeptRunFlushesReplacedFilesBeforeTheirBackupsGo)
{
    std::wstring root = MakeTestFolder(L"journal-flush");
    ASSERT_TRUE(WriteTextFile(root + L"\\old.txt", "old"));
    for (bool reinstall : {true, false})
    {
        SCOPED_TRACE(reinstall);
        CInstallJournal journal;
        std::vector<std::pair<std::wstring, bool>> flushed;  // the file, and whether its backup was still there
        journal.SetFileFlusher([&flushed](const CUIString& path) {
            flushed.emplace_back(path.data(), IsFile(std::wstring(path.data()) + L".~vxold"));
            return true;
        });
        if (reinstall)
        {
            journal.OnLibraryReport((root + L"\\old.txt").c_str(), VX7Z_REPLACED_FILE);
            Replace(root + L"\\old.txt", "new");
        }
        const std::wstring created = root + L"\\created" + std::to_wstring(reinstall) + L".txt";
        journal.OnLibraryReport(created.c_str(), VX7Z_CREATED_FILE);
        ASSERT_TRUE(WriteTextFile(created, "created"));
        journal.Commit();
        const std::vector<std::pair<std::wstring, bool>> expected =
            reinstall ? std::vector<std::pair<std::wstring, bool>>{{root + L"\\old.txt", true}}
                      : std::vector<std::pair<std::wstring, bool>>{};
        EXPECT_EQ(expected, flushed);
        EXPECT_FALSE(IsFile(root + L"\\old.txt.~vxold"));
    }
}

// On disk before each step: a run killed at any step of a reinstall (the journal object simply
// dropped, its file left) is taken back by the recovery at the next start, also in the middle
// of a replacement; a line cut short by the kill is no item, and what the file names outside
// the install folder (a file, or a link outside the desktop and the Programs menus) is refused
// untouched.
TEST(InstallJournal, AKilledRunIsTakenBackFromItsFile)
{
    for (int steps = 0; steps <= 3; ++steps)
    {
        SCOPED_TRACE(steps);
        std::wstring root = MakeTestFolder(L"journal-kill");
        std::wstring outside = MakeTestFolder(L"journal-kill-outside");
        ASSERT_TRUE(WriteTextFile(root + L"\\app.exe", "old app"));
        ASSERT_TRUE(WriteTextFile(outside + L"\\victim.txt", "not ours"));
        ASSERT_TRUE(WriteTextFile(outside + L"\\victim.lnk", "not ours either"));
        const FILETIME oldTime = WriteTime(root + L"\\app.exe");
        const std::wstring file = root + L"\\VXSetup.journal";
        {
            CInstallJournal journal;
            ASSERT_TRUE(journal.Persist(file.c_str()));
            journal.OnLibraryReport((root + L"\\bin").c_str(), VX7Z_CREATED_FOLDER);
            ASSERT_TRUE(CreateDirectoryW((root + L"\\bin").c_str(), nullptr));
            journal.OnLibraryReport((root + L"\\bin\\a.dll").c_str(), VX7Z_CREATED_FILE);
            ASSERT_TRUE(WriteTextFile(root + L"\\bin\\a.dll", "a"));
            journal.OnLibraryReport((root + L"\\app.exe").c_str(), VX7Z_REPLACED_FILE);
            Replace(root + L"\\app.exe", "new app", steps);
            EXPECT_FALSE(journal.WriteFailed());
            std::vector<JournalItem> read;
            ASSERT_TRUE(ParseJournal(ReadFileBytes(file), &read));
            EXPECT_EQ(3u, read.size());
        }
        // Planted after the kill, and a last line the kill cut short.
        std::string bytes = ReadFileBytes(file) + "file " + std::string(outside.begin(), outside.end()) +
                            "\\victim.txt\n" +
                            JournalLine(JournalItem{(outside + L"\\victim.lnk").c_str(), JournalKind::Link, CUIString(), false}) +
                            "file C:\\half";
        for (wchar_t c : outside) ASSERT_LT(c, 0x80);
        ASSERT_TRUE(WriteTextFile(file, bytes));

        JournalRecoveryResult recovered = RecoverJournal(root.c_str());
        EXPECT_TRUE(recovered.found);
        EXPECT_TRUE(recovered.readable);
        EXPECT_EQ(5u, recovered.items);
        EXPECT_EQ(2u, recovered.refused);
        EXPECT_EQ(0u, recovered.notUndone);
        EXPECT_EQ("old app", ReadFileBytes(root + L"\\app.exe"));
        EXPECT_TRUE(SameTime(oldTime, WriteTime(root + L"\\app.exe")));
        EXPECT_FALSE(IsDirectory(root + L"\\bin"));
        for (const wchar_t* left : {L"\\app.exe.~vxold", L"\\app.exe.~vxnew", L"\\VXSetup.journal"})
            EXPECT_FALSE(IsFile(root + left)) << left;
        EXPECT_EQ("not ours", ReadFileBytes(outside + L"\\victim.txt"));
        EXPECT_EQ("not ours either", ReadFileBytes(outside + L"\\victim.lnk"));
        EXPECT_FALSE(RecoverJournal(root.c_str()).found);
    }
}

// Items that only create are not flushed one by one: after a power cut the tail written since
// the last flush may read back as zeros, in whole or in part. What lies before it is read; the
// zeros and whatever follows them end the list instead of making it unreadable.
TEST(InstallJournal, AZeroTailEndsWhatWasWrittenWhole)
{
    const std::string head =
        std::string(kJournalMagic) + "replaced C:\\Kestvane\\app.exe\nfolder C:\\Kestvane\\bin\n";
    const struct
    {
        const char* what;
        std::string tail;
    } rows[] = {
        {"zeros only", std::string(300, '\0')},
        {"zeros, then a line written out", std::string(100, '\0') + "file C:\\Kestvane\\bin\\b.dll\n"},
        {"a line torn by zeros", "file C:\\Kestvane\\bin\\" + std::string(40, '\0') + "a.dll\nfile C:\\x\n"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        std::vector<JournalItem> read;
        ASSERT_TRUE(ParseJournal(head + row.tail, &read));
        ASSERT_EQ(2u, read.size());
        EXPECT_EQ(JournalKind::ReplacedFile, read[0].kind);
        EXPECT_EQ(std::wstring(L"C:\\Kestvane\\bin"), std::wstring(read[1].path.data()));
    }
    std::vector<JournalItem> read;
    EXPECT_FALSE(ParseJournal(head + "file\n", &read)) << "a damaged line without zeros refuses the file";
}

// The library names a new path before it makes it. A path named and never made (a kill, a full
// disk) is nothing to undo; one taken back because another program made it meanwhile is not
// ours: neither the rollback nor the recovery of a killed run touches it.
TEST(InstallJournal, ReportsNeverActedOnOrTakenBackLeaveNothingToUndo)
{
    for (const bool killed : {false, true})
    {
        SCOPED_TRACE(killed ? "recovered after a kill" : "rolled back");
        std::wstring root = MakeTestFolder(L"journal-unmade");
        const std::wstring file = root + L"\\VXSetup.journal";
        std::unique_ptr<CInstallJournal> owner(new CInstallJournal());
        CInstallJournal& journal = *owner;
        ASSERT_TRUE(journal.Persist(file.c_str()));
        journal.OnLibraryReport((root + L"\\new").c_str(), VX7Z_CREATED_FOLDER);
        journal.OnLibraryReport((root + L"\\new\\a.dll").c_str(), VX7Z_CREATED_FILE);
        journal.OnLibraryReport((root + L"\\theirs.txt").c_str(), VX7Z_CREATED_FILE);
        ASSERT_TRUE(WriteTextFile(root + L"\\theirs.txt", "theirs"));
        journal.OnLibraryReport((root + L"\\theirs.txt").c_str(), VX7Z_NOT_CREATED);
        journal.OnLibraryReport((root + L"\\shared").c_str(), VX7Z_CREATED_FOLDER);
        ASSERT_TRUE(CreateDirectoryW((root + L"\\shared").c_str(), nullptr));
        journal.OnLibraryReport((root + L"\\shared").c_str(), VX7Z_NOT_CREATED);
        EXPECT_FALSE(journal.WriteFailed());
        std::vector<JournalItem> read;
        ASSERT_TRUE(ParseJournal(ReadFileBytes(file), &read));
        ASSERT_EQ(2u, read.size());
        EXPECT_EQ(root + L"\\new", std::wstring(read[0].path.data()));
        EXPECT_EQ(root + L"\\new\\a.dll", std::wstring(read[1].path.data()));
        ASSERT_EQ(2u, journal.Count());
        if (killed)
        {
            owner.reset();
            JournalRecoveryResult recovered = RecoverJournal(root.c_str());
            EXPECT_TRUE(recovered.found);
            EXPECT_EQ(2u, recovered.items);
            EXPECT_EQ(0u, recovered.notUndone);
        }
        else
        {
            EXPECT_TRUE(journal.Rollback());
            EXPECT_EQ(0u, journal.Count());
        }
        EXPECT_EQ("theirs", ReadFileBytes(root + L"\\theirs.txt"));
        EXPECT_TRUE(IsDirectory(root + L"\\shared"));
    }
}

// Kept: the file is gone with the backups; a rollback shortens it to what is left.
TEST(InstallJournal, TheFileListsOnlyWhatIsNotKept)
{
    std::wstring root = MakeTestFolder(L"journal-keep");
    const std::wstring file = root + L"\\VXSetup.journal";
    ASSERT_TRUE(WriteTextFile(root + L"\\app.exe", "old"));
    CInstallJournal journal;
    ASSERT_TRUE(journal.Persist(file.c_str()));
    journal.OnLibraryReport((root + L"\\app.exe").c_str(), VX7Z_REPLACED_FILE);
    Replace(root + L"\\app.exe", "new");
    journal.Commit();
    EXPECT_FALSE(IsFile(file));
    EXPECT_FALSE(IsFile(root + L"\\app.exe.~vxold"));

    size_t mark = journal.Mark();
    journal.AddFile((root + L"\\b.txt").c_str());
    ASSERT_TRUE(WriteTextFile(root + L"\\b.txt", "b"));
    std::vector<JournalItem> read;
    ASSERT_TRUE(ParseJournal(ReadFileBytes(file), &read));
    ASSERT_EQ(1u, read.size());
    EXPECT_EQ(root + L"\\b.txt", std::wstring(read[0].path.data()));
    EXPECT_TRUE(journal.Rollback(mark));
    EXPECT_FALSE(IsFile(file));
    EXPECT_EQ("new", ReadFileBytes(root + L"\\app.exe"));
}

// Kept while a backup cannot be deleted yet (a scanner holds it), or killed while the backups
// are deleted: the file lists the backups still to go, and the next start deletes them rather
// than taking the kept run back.
TEST(InstallJournal, BackupsLeftByAKeptRunGoAtTheNextStart)
{
    std::wstring root = MakeTestFolder(L"journal-kept-held");
    const std::wstring file = root + L"\\VXSetup.journal";
    const std::wstring backup = root + L"\\app.exe.~vxold";
    ASSERT_TRUE(WriteTextFile(root + L"\\app.exe", "old"));
    ASSERT_TRUE(WriteTextFile(root + L"\\data.bin", "old data"));
    std::unique_ptr<CInstallJournal> owner(new CInstallJournal());
    ASSERT_TRUE(owner->Persist(file.c_str()));
    owner->OnLibraryReport((root + L"\\app.exe").c_str(), VX7Z_REPLACED_FILE);
    Replace(root + L"\\app.exe", "new");
    owner->OnLibraryReport((root + L"\\data.bin").c_str(), VX7Z_REPLACED_FILE);
    Replace(root + L"\\data.bin", "new data");
    HANDLE held = CreateFileW(backup.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    owner->Commit();
    EXPECT_FALSE(IsFile(root + L"\\data.bin.~vxold"));
    std::vector<JournalItem> read;
    ASSERT_TRUE(ParseJournal(ReadFileBytes(file), &read));
    ASSERT_EQ(1u, read.size());
    EXPECT_EQ(JournalKind::Discard, read[0].kind);
    EXPECT_EQ(backup, std::wstring(read[0].path.data()));
    CloseHandle(held);
    owner.reset();  // the process ends here

    JournalRecoveryResult recovered = RecoverJournal(root.c_str());
    EXPECT_TRUE(recovered.found);
    EXPECT_EQ(1u, recovered.items);
    EXPECT_EQ(0u, recovered.notUndone);
    EXPECT_EQ(0u, recovered.refused);
    EXPECT_FALSE(IsFile(backup));
    EXPECT_FALSE(IsFile(file));
    EXPECT_EQ("new", ReadFileBytes(root + L"\\app.exe"));
    EXPECT_EQ("new data", ReadFileBytes(root + L"\\data.bin"));
}

// Only an item whose step lets old bytes step aside is flushed before the step; an item that
// only creates is written and left to the system, which a killed process cannot lose.
TEST(InstallJournal, OnlyStepsThatSetOldBytesAsideAreFlushed)
{
    std::wstring root = MakeTestFolder(L"journal-flushes");
    ASSERT_TRUE(WriteTextFile(root + L"\\old.exe", "old"));
    ASSERT_TRUE(WriteTextFile(root + L"\\old.lnk", "link"));
    CInstallJournal journal;
    ASSERT_TRUE(journal.Persist((root + L"\\VXSetup.journal").c_str()));
    // The first item makes the file anew, flushed whatever it names.
    journal.OnLibraryReport((root + L"\\first").c_str(), VX7Z_CREATED_FOLDER);
    EXPECT_EQ(1u, journal.WriteFigures().flushed);
    const struct
    {
        const char* step;
        std::function<void()> add;
        bool flushed;
    } cases[] = {
        {"new folder", [&] { journal.OnLibraryReport((root + L"\\sub").c_str(), VX7Z_CREATED_FOLDER); }, false},
        {"new file", [&] { journal.OnLibraryReport((root + L"\\new.dll").c_str(), VX7Z_CREATED_FILE); }, false},
        {"replaced file", [&] { journal.OnLibraryReport((root + L"\\old.exe").c_str(), VX7Z_REPLACED_FILE); }, true},
        {"new link", [&] { journal.AddLink((root + L"\\new.lnk").c_str(), false); }, false},
        {"overwritten link", [&] { journal.AddLink((root + L"\\old.lnk").c_str(), true); }, true},
        {"menu folder", [&] { journal.AddMenuFolder((root + L"\\menu").c_str()); }, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.step);
        const JournalWriteFigures before = journal.WriteFigures();
        const size_t items = journal.Count();
        c.add();
        const JournalWriteFigures after = journal.WriteFigures();
        // An overwritten link names its copy first: two items, the copy's not flushed.
        EXPECT_EQ(journal.Count() - items, after.written - before.written);
        EXPECT_EQ(before.flushed + (c.flushed ? 1 : 0), after.flushed);
    }
    EXPECT_FALSE(journal.WriteFailed());
}

// A link or an entry that is overwritten is copied aside under a name written down first. A
// kill during the copy leaves a part of it, which goes while the original stays; a copy that
// was completed (the item naming it as its backup follows) gives the original back, and is
// kept while the original cannot take it back (held open): its old bytes are never deleted.
TEST(InstallJournal, ACopyAsideGoesOnlyWhenItNeverCompleted)
{
    const std::wstring root = MakeTestFolder(L"journal-copies");
    // Links are taken back only where a run makes them: here, a menu folder of the user's own.
    const std::wstring menu = std::wstring(ShellPlaceFolder(ShellPlace::UserPrograms).data()) + L"\\journal-copies-" +
                              std::to_wstring(GetCurrentProcessId());
    ASSERT_TRUE(CreateDirectoryW(menu.c_str(), nullptr));
    const std::wstring link = menu + L"\\Ostrel.lnk", copy = link + L".~vxold";
    const CUIString entry = EntryJournalKey(RecordEntry::CurrentUser);
    const CUIString subkey = UserUninstallSubkey(), copyKey = subkey + L".~vxold";
    auto value = [](const CUIString& key, const wchar_t* name) {
        wchar_t text[64] = {};
        DWORD bytes = sizeof text - sizeof(wchar_t);
        RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_REG_SZ, nullptr, text, &bytes);
        return std::wstring(text);
    };
    auto journal = [&](std::vector<JournalItem> items) {
        std::string bytes = kJournalMagic;
        for (const JournalItem& item : items) bytes += JournalLine(item);
        return WriteTextFile(JournalFileOf(root.c_str()).data(), bytes);
    };
    const JournalItem copyingLink{copy.c_str(), JournalKind::PendingCopy, CUIString(), false};
    const JournalItem overwrittenLink{link.c_str(), JournalKind::Link, CUIString(), true};

    // Killed while the entry was being copied: the original keeps its values, the part goes.
    ASSERT_EQ(ERROR_SUCCESS, RegSetKeyValueW(HKEY_CURRENT_USER, subkey, L"InstallLocation", REG_SZ, L"old", 8));
    ASSERT_EQ(ERROR_SUCCESS, RegSetKeyValueW(HKEY_CURRENT_USER, copyKey, L"InstallLocation", REG_SZ, L"part", 10));
    ASSERT_TRUE(journal({JournalItem{entry + L".~vxold", JournalKind::PendingCopy, CUIString(), false}}));
    JournalRecoveryResult recovered = RecoverJournal(root.c_str());
    EXPECT_EQ(0u, recovered.refused + recovered.notUndone);
    EXPECT_EQ(L"old", value(subkey, L"InstallLocation"));
    HKEY left = nullptr;
    EXPECT_NE(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, copyKey, 0, KEY_READ, &left)) << "the part of the copy stayed";
    RegDeleteKeyW(HKEY_CURRENT_USER, subkey);

    // The link's copy completed, the new link held open: the copy stays for the next start.
    ASSERT_TRUE(WriteTextFile(copy, "old link") && WriteTextFile(link, "new link"));
    ASSERT_TRUE(journal({copyingLink, overwrittenLink}));
    HANDLE held = CreateFileW(link.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    recovered = RecoverJournal(root.c_str());
    CloseHandle(held);
    EXPECT_EQ(1u, recovered.notUndone);
    EXPECT_EQ("old link", ReadFileBytes(copy)) << "the old bytes were deleted";

    // Not held: the old bytes are back under the link's name, and no copy is left.
    ASSERT_TRUE(journal({copyingLink, overwrittenLink}));
    recovered = RecoverJournal(root.c_str());
    EXPECT_EQ(0u, recovered.notUndone);
    EXPECT_EQ("old link", ReadFileBytes(link));
    EXPECT_FALSE(IsFile(copy));
    DeleteFileW(link.c_str());
    RemoveDirectoryW(menu.c_str());
}
