#include "InstallJournal.h"

#include "TestFolders.h"
#include "UnzipCore7z.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <thread>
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

// What the library does with a file it replaces, after its report: truncate and write anew.
void Overwrite(const std::wstring& path, const std::string& bytes)
{
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    DWORD put = 0;
    SetEndOfFile(h);
    WriteFile(h, bytes.data(), DWORD(bytes.size()), &put, nullptr);
    CloseHandle(h);
}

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

    CInstallJournal journal;
    // The library reports a replaced file while holding it open, sharing everything.
    HANDLE look = CreateFileW((root + L"\\app.exe").c_str(), FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, look);
    journal.OnLibraryReport((root + L"\\app.exe").c_str(), VX7Z_REPLACED_FILE);
    CloseHandle(look);
    Overwrite(root + L"\\app.exe", "new");
    ASSERT_TRUE(CreateDirectoryW((root + L"\\bin").c_str(), nullptr));
    journal.OnLibraryReport((root + L"\\bin").c_str(), VX7Z_CREATED_FOLDER);
    journal.OnLibraryReport((root + L"\\bin\\a.dll").c_str(), VX7Z_CREATED_FILE);
    ASSERT_TRUE(WriteTextFile(root + L"\\bin\\a.dll", "a"));
    // Reported but never written (the extraction was stopped first): nothing to remove.
    journal.OnLibraryReport((root + L"\\bin\\b.dll").c_str(), VX7Z_CREATED_FILE);
    EXPECT_FALSE(journal.BackupFailed());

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
    Overwrite(root + L"\\old.txt", "new");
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

// A replaced file that cannot be read (held without sharing) gets no copy: the journal says so.
TEST(InstallJournal, AReplacedFileThatCannotBeCopiedIsFlagged)
{
    std::wstring root = MakeTestFolder(L"journal-nocopy");
    ASSERT_TRUE(WriteTextFile(root + L"\\held.exe", "old"));
    HANDLE held = CreateFileW((root + L"\\held.exe").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    CInstallJournal journal;
    journal.OnLibraryReport((root + L"\\held.exe").c_str(), VX7Z_REPLACED_FILE);
    CloseHandle(held);
    EXPECT_TRUE(journal.BackupFailed());
    Lomar::CUIString path;
    uint32_t error = 0;
    ASSERT_TRUE(journal.BackupFailure(&path, &error));
    EXPECT_EQ(root + L"\\held.exe", std::wstring(path.data()));
    EXPECT_EQ(uint32_t(ERROR_SHARING_VIOLATION), error);
    EXPECT_TRUE(journal.Items()[0].backup.is_empty());
    // Nothing was written into it: undoing cannot give anything back and says so.
    EXPECT_FALSE(journal.Rollback());
    EXPECT_EQ("old", ReadFileBytes(root + L"\\held.exe"));
}
