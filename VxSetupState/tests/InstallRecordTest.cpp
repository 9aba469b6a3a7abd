// The install record: what is written reads back the same, and good, damaged and hostile
// records get the answer they deserve.
#include "InstallRecord.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// Covers every kind of line at once: a Wow6432 entry, parents, folders, files with CJK text, a
// space and a UTF-16 surrogate pair outside the basic plane, a menu folder, and links in two
// places.
InstallRecord Sample()
{
    InstallRecord r;
    r.entry = RecordEntry::MachineWow6432;
    r.createdParents = 2;
    r.folders = {L"sounds", L"lang"};
    r.files = {L"VXApp.exe", L"sounds\\start.wav", L"lang\\zh-CN.ini", L"说明 文档.txt", L"emoji\xD83D\xDE00.txt"};
    r.menuFolders = {{ShellPlace::CommonPrograms, L"Ostrel"}};
    r.links = {{ShellPlace::Desktop, L"Ostrel.lnk"},
               {ShellPlace::CommonPrograms, L"Ostrel\\Ostrel.lnk"},
               {ShellPlace::CommonPrograms, L"Ostrel\\卸载Ostrel.lnk"}};
    return r;
}

// The body lines given, then a correct checksum line.
std::string Sealed(const std::string& body)
{
    char crc[32];
    std::snprintf(crc, sizeof crc, "crc %08X\n", unsigned(RecordCrc32(body.data(), body.size())));
    return body + crc;
}

// Sentinel for rows where the test does not check which line the reader blames.
const size_t kAnyLine = size_t(-1);
const std::string kHead = "VXREC 1\nentry machine\nparents 0\n";

TEST(InstallRecord, WhatIsWrittenReadsBackTheSame)
{
    InstallRecord r = Sample();
    // Serialises r and parses it straight back. Every field has to survive the trip, including the
    // non-ASCII names.
    std::string bytes = WriteInstallRecord(r);
    RecordReadResult read = ReadInstallRecord(bytes.data(), bytes.size());
    ASSERT_EQ(RecordStatus::Ok, read.status) << bytes;
    EXPECT_EQ(r.entry, read.record.entry);
    EXPECT_EQ(r.createdParents, read.record.createdParents);
    EXPECT_EQ(r.folders, read.record.folders);
    EXPECT_EQ(r.files, read.record.files);
    EXPECT_TRUE(r.menuFolders == read.record.menuFolders);
    EXPECT_TRUE(r.links == read.record.links);
}

TEST(InstallRecord, GoodDamagedAndHostileRecords)
{
    std::string good = WriteInstallRecord(Sample());
    // One letter in a path is changed, so the body no longer matches its checksum; which line gets
    // blamed is left unchecked.
    std::string flipped = good;
    flipped[good.find("start.wav")] = 'S';
    struct Row
    {
        const char* what;
        std::string bytes;
        RecordStatus status;
        size_t line;
    };
    const Row rows[] = {
        {"as written", good, RecordStatus::Ok, 0},
        {"no entry, no links", Sealed("VXREC 1\nentry none\nparents 0\nfile a.txt\n"), RecordStatus::Ok, 0},
        {"user entry", Sealed("VXREC 1\nentry user\nparents 8\nlink user-programs Ostrel\\Ostrel.lnk\n"),
         RecordStatus::Ok, 0},
        {"empty", "", RecordStatus::NotARecord, 1},
        {"another file", "MZ\x90\x00 this is a program", RecordStatus::NotARecord, 1},
        {"newer version", Sealed("VXREC 2\nentry none\nparents 0\n"), RecordStatus::UnsupportedVersion, 1},
        {"version not a number", Sealed("VXREC x\nentry none\nparents 0\n"), RecordStatus::Damaged, 1},
        {"one byte changed", flipped, RecordStatus::Damaged, kAnyLine},
        {"cut before the checksum", good.substr(0, good.find("crc ")), RecordStatus::Damaged, 0},
        {"cut inside a line", good.substr(0, good.size() - 3), RecordStatus::Damaged, kAnyLine},
        {"line after the checksum", good + "file evil.txt\n", RecordStatus::Damaged, kAnyLine},
        {"unknown line", Sealed(kHead + "delete C:\\\n"), RecordStatus::Damaged, 4},
        {"unknown entry place", Sealed("VXREC 1\nentry HKLM\\SOFTWARE\nparents 0\n"), RecordStatus::Damaged, 2},
        {"two entries", Sealed(kHead + "entry user\n"), RecordStatus::Damaged, 4},
        {"too many parents", Sealed("VXREC 1\nentry none\nparents 9\n"), RecordStatus::Damaged, 3},
        {"no parents line", Sealed("VXREC 1\nentry none\n"), RecordStatus::Damaged, 0},
        {"unknown shell place", Sealed(kHead + "link windows win.ini\n"), RecordStatus::Damaged, 4},
        {"bad UTF-8", Sealed(kHead + "file a\xC0\xAF.txt\n"), RecordStatus::Damaged, 4},
        {"UTF-8 surrogate", Sealed(kHead + "file a\xED\xA0\x80.txt\n"), RecordStatus::Damaged, 4},
        {"climbs out", Sealed(kHead + "file ..\\..\\Windows\\win.ini\n"), RecordStatus::PathOutside, 4},
        {"climbs out midway", Sealed(kHead + "file sounds\\..\\..\\x.dll\n"), RecordStatus::PathOutside, 4},
        {"absolute with drive", Sealed(kHead + "file C:\\Windows\\win.ini\n"), RecordStatus::PathOutside, 4},
        {"rooted", Sealed(kHead + "folder \\Windows\n"), RecordStatus::PathOutside, 4},
        {"network path", Sealed(kHead + "file \\\\server\\share\\x\n"), RecordStatus::PathOutside, 4},
        {"device path", Sealed(kHead + "file \\\\?\\C:\\x\n"), RecordStatus::PathOutside, 4},
        {"forward slashes", Sealed(kHead + "file ../x\n"), RecordStatus::PathOutside, 4},
        {"stream", Sealed(kHead + "file a.txt:secret\n"), RecordStatus::PathOutside, 4},
        {"trailing dots", Sealed(kHead + "folder ...\n"), RecordStatus::PathOutside, 4},
        {"trailing space", Sealed(kHead + "file a\\.. \n"), RecordStatus::PathOutside, 4},
        {"wildcard", Sealed(kHead + "file *\n"), RecordStatus::PathOutside, 4},
        {"empty path", Sealed(kHead + "file \n"), RecordStatus::PathOutside, 4},
        {"empty part", Sealed(kHead + "file a\\\\b\n"), RecordStatus::PathOutside, 4},
        {"link out of the desktop", Sealed(kHead + "link desktop ..\\..\\..\\Windows\\win.ini\n"),
         RecordStatus::PathOutside, 4},
        {"menu folder rooted", Sealed(kHead + "menu common-programs \\\n"), RecordStatus::PathOutside, 4},
        {"path too long", Sealed(kHead + "file " + std::string(1025, 'a') + "\n"), RecordStatus::PathOutside, 4},
        {"too large", std::string(kMaxRecordBytes + 1, 'a'), RecordStatus::TooLarge, 0},
    };
    for (const Row& row : rows)
    {
        // Each row is parsed on its own; the row's name goes into every failure message so the
        // failing case can be found.
        RecordReadResult read = ReadInstallRecord(row.bytes.data(), row.bytes.size());
        EXPECT_EQ(row.status, read.status) << row.what;
        if (row.line != kAnyLine) { EXPECT_EQ(row.line, read.line) << row.what; }
        // A refused record must come back with empty path lists and entry None, so a caller cannot
        // act on part of a damaged or hostile record.
        if (read.status != RecordStatus::Ok)
        {
            EXPECT_TRUE(read.record.files.empty() && read.record.links.empty() && read.record.folders.empty())
                << row.what << ": a refused record keeps no paths";
            EXPECT_EQ(RecordEntry::None, read.record.entry) << row.what;
        }
    }
}

// Every prefix shorter than the full text is tried, from empty up to one byte short of the final
// newline. None of them may read as Ok.
TEST(InstallRecord, EveryTruncationIsRefused)
{
    std::string good = WriteInstallRecord(Sample());
    for (size_t n = 0; n < good.size(); ++n)
        EXPECT_NE(RecordStatus::Ok, ReadInstallRecord(good.data(), n).status) << "cut at " << n;
}

TEST(InstallRecord, ASecondInstallationAddsToTheFirst)
{
    InstallRecord first = Sample();
    InstallRecord second;
    second.entry = RecordEntry::CurrentUser;
    second.files = {L"VXApp.exe", L"new.dat"};
    second.links = {{ShellPlace::Desktop, L"Ostrel.lnk"}, {ShellPlace::UserPrograms, L"Ostrel\\Ostrel.lnk"}};
    // Files and links already in the first record are not added again. VXApp.exe and the desktop
    // link repeat, so only new.dat and the UserPrograms link are added. That link differs from the
    // CommonPrograms one only by its place, so the place is part of the match.
    InstallRecord merged = MergeInstallRecords(first, second);
    EXPECT_EQ(RecordEntry::CurrentUser, merged.entry);
    EXPECT_EQ(2, merged.createdParents);  // the second found the folders made by the first
    EXPECT_EQ(first.files.size() + 1, merged.files.size());
    // New paths are appended after the first record's, keeping the earlier order.
    EXPECT_EQ(L"new.dat", merged.files.back());
    EXPECT_EQ(first.links.size() + 1, merged.links.size());

    InstallRecord none;
    // A second record whose entry is None keeps the first record's entry.
    EXPECT_EQ(RecordEntry::MachineWow6432, MergeInstallRecords(first, none).entry);
}

} // namespace
