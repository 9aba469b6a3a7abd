/*
 * Drives RunInstallJob with a StandInExtractor and an injected free-space query. It checks which
 * failure each wrong condition gives and what the result then carries: kind, raw code, system
 * error, reason and the path concerned. The library and the payload are checked before anything is
 * created, and the destination and free space before anything is extracted. Further tests cover
 * CreateFolderChain, the journalled take-back of a failed attempt, and how CVXInstallOutcome turns
 * a series of attempts into an exit code and removes folders nothing was installed in.
 */
#include "InstallJob.h"

#include "InstallOutcome.h"
#include "InstallSettings.h"
#include "StandInExtractor.h"
#include "TestFolders.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace {

// Free space the injected query reports; tests that lower it put it back to 2^40 bytes afterwards,
// because every test in this file shares it.
uint64_t g_free = uint64_t(1) << 40;
int g_freeCalls = 0;

// Replaces the real free-space query: ignores the path, always succeeds and reports g_free.
bool InjectedFreeSpace(const wchar_t*, uint64_t* available)
{
    ++g_freeCalls;
    *available = g_free;
    return true;
}

// The job keeps only the strings' character pointers, so the strings must outlive every use of the
// job.
NINSTALL_INFO Job(const std::wstring& archive, const std::wstring& dest)
{
    NINSTALL_INFO job;
    job.srcArchive = archive.c_str();
    job.destDir = dest.c_str();
    return job;
}

// A payload file that exists (the stand-in does not read it).
std::wstring PresentArchive(const std::wstring& folder)
{
    std::wstring path = folder + L"\\vx.7z";
    WriteTextFile(path, "7z");
    return path;
}

} // namespace

// Whatever the payload check finds wrong, nothing is created on disk and nothing is extracted.
TEST(InstallJob, PayloadFailuresCreateNothing)
{
    struct Row
    {
        int32_t queryCode;
        bool archivePresent;
        InstallFailure expected;
    };
    // An unreadable archive is PayloadMissing only when the file is really absent; present but
    // unreadable it is Other, while corrupt, unsupported or encrypted archives are all
    // PayloadDamaged.
    const Row rows[] = {
        {VX7Z_ARCHIVE_UNREADABLE, false, InstallFailure::PayloadMissing},
        {VX7Z_ARCHIVE_UNREADABLE, true, InstallFailure::Other},
        {VX7Z_ARCHIVE_CORRUPT, true, InstallFailure::PayloadDamaged},
        {VX7Z_UNSUPPORTED_METHOD, true, InstallFailure::PayloadDamaged},
        {VX7Z_ENCRYPTED, true, InstallFailure::PayloadDamaged},
        {VX7Z_OUT_OF_MEMORY, true, InstallFailure::Other},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.queryCode);
        std::wstring root = MakeTestFolder(L"payload");
        std::wstring archive = row.archivePresent ? PresentArchive(root) : root + L"\\vx.7z";
        std::wstring dest = root + L"\\base\\Kestvane";
        StandInExtractor lib;
        lib.queryCode = row.queryCode;
        lib.reason = "header CRC mismatch";
        InstallResult r = RunInstallJob(Job(archive, dest), &lib, &InjectedFreeSpace);
        EXPECT_EQ(row.expected, r.failure);
        EXPECT_EQ(row.queryCode, r.code);
        EXPECT_EQ(archive, std::wstring(r.path.data()));  // no failed path reported: the archive
        EXPECT_EQ("header CRC mismatch", r.reason);
        // The destination's parent was never made, so the payload is checked before any folder is
        // created.
        EXPECT_FALSE(IsDirectory(root + L"\\base"));
        EXPECT_TRUE(r.createdFolders.empty());
        EXPECT_EQ(0u, lib.Finished());
    }
}

TEST(InstallJob, AnUnusableLibraryIsToldBeforeAnythingElse)
{
    std::wstring root = MakeTestFolder(L"nolib");
    StandInExtractor lib;
    // With the library unusable, the result copies the library's status (path, system error,
    // reason) and the archive is never queried.
    lib.usable = false;
    InstallResult r = RunInstallJob(Job(PresentArchive(root), root + L"\\Kestvane"), &lib, &InjectedFreeSpace);
    EXPECT_EQ(InstallFailure::LibraryMissing, r.failure);
    EXPECT_STREQ(L"C:\\setup\\7zCore.dll", r.path.data());
    EXPECT_EQ(126u, r.systemError);
    EXPECT_EQ("the library is missing", r.reason);
    EXPECT_TRUE(lib.queried.empty());
    EXPECT_FALSE(IsDirectory(root + L"\\Kestvane"));

    // A null library pointer gives the same failure kind.
    InstallResult none = RunInstallJob(Job(PresentArchive(root), root + L"\\Kestvane"), nullptr, &InjectedFreeSpace);
    EXPECT_EQ(InstallFailure::LibraryMissing, none.failure);
}

TEST(InstallJob, AFolderThatCannotBeCreatedStopsBeforeExtraction)
{
    std::wstring root = MakeTestFolder(L"blocked");
    // A file stands where a parent folder must go; the result names that level rather than the
    // full destination and carries a nonzero system error.
    ASSERT_TRUE(WriteTextFile(root + L"\\blocker", "a file where a folder should be"));
    StandInExtractor lib;
    InstallResult r = RunInstallJob(Job(PresentArchive(root), root + L"\\blocker\\Kestvane"), &lib, &InjectedFreeSpace);
    EXPECT_EQ(InstallFailure::FolderNotWritable, r.failure);
    EXPECT_EQ(root + L"\\blocker", std::wstring(r.path.data()));
    EXPECT_NE(0u, r.systemError);
    EXPECT_EQ(0u, lib.Finished());

    // A drive that does not exist.
    InstallResult drive = RunInstallJob(Job(PresentArchive(root), L"Q:\\Games\\Kestvane"), &lib, &InjectedFreeSpace);
    // A missing drive fails the same way; nothing is extracted in either case.
    EXPECT_EQ(InstallFailure::FolderNotWritable, drive.failure);
    EXPECT_EQ(0u, lib.Finished());
}

TEST(InstallJob, NotEnoughSpaceIsFoundBeforeTheFirstByte)
{
    std::wstring root = MakeTestFolder(L"space");
    std::wstring dest = root + L"\\base\\Kestvane";
    StandInExtractor lib;
    lib.totalUnpacked = 50 * 1024 * 1024;
    lib.fileCount = 10;
    lib.folderCount = 2;
    // Needed space is the unpacked size plus 4096 bytes for each of the 10 files and 2 folders:
    // 52,428,800 + 12 × 4096 = 52,477,952 bytes.
    const uint64_t required = 50 * 1024 * 1024 + 12 * 4096;
    struct Row
    {
        uint64_t free;
        InstallFailure expected;
    };
    // The boundary is inclusive: exactly the needed space passes, one byte less fails, and zero
    // free fails too.
    const Row rows[] = {
        {required - 1, InstallFailure::NotEnoughSpace},
        {3 * 1024 * 1024, InstallFailure::NotEnoughSpace},
        {0, InstallFailure::NotEnoughSpace},
        {required, InstallFailure::None},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.free);
        g_free = row.free;
        size_t extractedBefore = lib.Finished();
        InstallResult r = RunInstallJob(Job(PresentArchive(root), dest), &lib, &InjectedFreeSpace);
        EXPECT_EQ(row.expected, r.failure);
        // Both sizes are reported whether the check passed or not.
        EXPECT_EQ(required, r.required);
        EXPECT_EQ(row.free, r.available);
        // Finished() counts completed extractions on the shared extractor, so it rises by one only
        // for the row that passes.
        EXPECT_EQ(row.expected == InstallFailure::None ? extractedBefore + 1 : extractedBefore, lib.Finished());
        // Removes the folders this row created so that each row starts from the same state.
        RemoveEmptyFolders(r.createdFolders);
    }
    // Puts the shared free space back for the tests that follow.
    g_free = uint64_t(1) << 40;
}

TEST(InstallJob, ExtractionFailuresTellWhatAndWhere)
{
    struct Row
    {
        int32_t code;
        InstallFailure expected;
    };
    // Library codes map onto failure kinds; an unknown code falls to Other.
    const Row rows[] = {
        {VX7Z_ACCESS_DENIED, InstallFailure::FolderNotWritable},
        {VX7Z_WRITE_FAILED, InstallFailure::FolderNotWritable},
        {VX7Z_SHARING_VIOLATION, InstallFailure::FileInUse},
        {VX7Z_DISK_FULL, InstallFailure::NotEnoughSpace},
        {VX7Z_ARCHIVE_CORRUPT, InstallFailure::PayloadDamaged},
        {VX7Z_OUT_OF_MEMORY, InstallFailure::Other},
        {VX7Z_INTERNAL_ERROR, InstallFailure::Other},
        {VX7Z_CANCELLED, InstallFailure::Cancelled},
        {77, InstallFailure::Other},
    };
    std::wstring root = MakeTestFolder(L"extract");
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.code);
        // Each row gets its own destination, named after the code, so that what one row leaves
        // cannot affect the next.
        std::wstring dest = root + L"\\" + std::to_wstring(row.code) + L"\\Kestvane";
        StandInExtractor lib;
        lib.extractCode = row.code;
        lib.failedPath = dest + L"\\VXApp.exe";
        lib.systemError = 32;
        lib.reason = "cannot open VXApp.exe";
        lib.creates = {L"data", L"data\\a.bin"};
        // 12345 free bytes against 1000 needed (no files or folders counted) pass the space check,
        // so each failure comes from the extraction itself.
        g_free = 12345;
        lib.totalUnpacked = 1000;
        lib.fileCount = 0;
        lib.folderCount = 0;
        InstallResult r = RunInstallJob(Job(PresentArchive(root), dest), &lib, &InjectedFreeSpace);
        EXPECT_EQ(row.expected, r.failure);
        // Code, failed path, system error and reason pass through from the library unchanged.
        EXPECT_EQ(row.code, r.code);
        EXPECT_EQ(dest + L"\\VXApp.exe", std::wstring(r.path.data()));
        EXPECT_EQ(32u, r.systemError);
        EXPECT_EQ("cannot open VXApp.exe", r.reason);
        // What the library created before it failed is known, for the clean-up.
        ASSERT_EQ(2u, r.created.size());
        // The entries keep the library's order and carry full paths under the destination.
        EXPECT_EQ(dest + L"\\data\\a.bin", std::wstring(r.created[1].path.data()));
        // A disk that filled up during the extraction tells how much is left now.
        if (row.expected == InstallFailure::NotEnoughSpace)
        {
            EXPECT_EQ(12345u, r.available);
        }
    }
    g_free = uint64_t(1) << 40;
}

TEST(InstallJob, SuccessRecordsTheFoldersItCreatedOutermostFirst)
{
    std::wstring root = MakeTestFolder(L"success");
    // The first level below root exists beforehand, so only the three levels under it are created
    // and recorded, outermost first.
    CreateDirectoryW((root + L"\\有").c_str(), nullptr);
    std::wstring dest = root + L"\\有\\安装\\软件\\Kestvane";
    StandInExtractor lib;
    std::vector<std::pair<uint64_t, uint64_t>> reports;
    NINSTALL_INFO job = Job(PresentArchive(root), dest);
    // Collects progress reports; two arrive, and the last one has done equal to total.
    job.onProgress = [&](uint64_t d, uint64_t t) { reports.emplace_back(d, t); };
    job.isCancelled = [] { return false; };
    InstallResult r = RunInstallJob(job, &lib, &InjectedFreeSpace);
    ASSERT_TRUE(r.Succeeded());
    const std::wstring expected[] = {root + L"\\有\\安装", root + L"\\有\\安装\\软件", dest};
    ASSERT_EQ(3u, r.createdFolders.size());
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(expected[i], std::wstring(r.createdFolders[i].data()));
    ASSERT_EQ(2u, reports.size());
    EXPECT_EQ(reports.back().first, reports.back().second);
    EXPECT_TRUE(lib.hadCancel[0]);  // the job's cancel callback reaches the library
    // The write check leaves nothing behind.
    WIN32_FIND_DATAW data;
    // The destination must be empty afterwards, so whatever the write check put there to probe it
    // is gone.
    HANDLE find = FindFirstFileW((dest + L"\\*").c_str(), &data);
    int entries = 0;
    if (find != INVALID_HANDLE_VALUE)
    {
        do
        {
            if (wcscmp(data.cFileName, L".") && wcscmp(data.cFileName, L"..")) ++entries;
        } while (FindNextFileW(find, &data));
        FindClose(find);
    }
    EXPECT_EQ(0, entries);
}

// A failed attempt takes back what it created, journalled: the folders it made and the files
// the library reported go; a folder that was there before stays. A successful one keeps it all.
TEST(InstallJob, AFailedAttemptTakesBackWhatItCreated)
{
    std::wstring root = MakeTestFolder(L"takeback");
    // Two new folder levels, root\Kestvane and its child, plus a.bin make the three journal items.
    std::wstring dest = root + L"\\Kestvane\\Kestvane";
    // The failing code runs first so that the successful run starts from the same root with
    // nothing in it.
    for (int32_t code : {int32_t(VX7Z_DISK_FULL), int32_t(VX7Z_OK)})
    {
        SCOPED_TRACE(code);
        StandInExtractor lib;
        lib.extractCode = code;
        lib.creates = {L"a.bin"};
        CInstallJournal journal;
        NINSTALL_INFO job = Job(PresentArchive(root), dest);
        job.journal = &journal;
        size_t steps = 0;
        // Counts every undo step reported.
        job.onUndo = [&](size_t, size_t) { ++steps; };
        InstallResult r = RunInstallJob(job, &lib, &InjectedFreeSpace);
        if (code == VX7Z_OK)
        {
            ASSERT_TRUE(r.Succeeded());
            EXPECT_EQ(3u, journal.Count());  // two folder levels, one file
            EXPECT_TRUE(IsDirectory(dest));
            EXPECT_EQ(0u, steps);
        }
        else
        {
            EXPECT_EQ(InstallFailure::NotEnoughSpace, r.failure);
            EXPECT_TRUE(r.undone);
            // Each of the three journal items is undone once and the journal is left empty.
            EXPECT_EQ(3u, r.undoneItems);
            EXPECT_EQ(3u, steps);
            EXPECT_EQ(0u, journal.Count());
            // The created folders are gone, while vx.7z, which was in root before the attempt,
            // stays.
            EXPECT_FALSE(IsDirectory(root + L"\\Kestvane"));
            EXPECT_TRUE(IsFile(root + L"\\vx.7z"));
        }
    }
}

TEST(CreateFolderChain, RecordsOnlyTheLevelsItCreated)
{
    std::wstring root = MakeTestFolder(L"chain");
    struct Row
    {
        std::wstring path;
        std::vector<std::wstring> created;
    };
    // Rows run in order on one root, so later rows find earlier levels already there: the second
    // creates only c, and the fourth creates nothing yet still succeeds.
    const Row rows[] = {
        {root + L"\\a\\b", {root + L"\\a", root + L"\\a\\b"}},
        {root + L"\\a\\b\\c\\", {root + L"\\a\\b\\c"}},      // a trailing separator names no level
        {root + L"\\\\d/e", {root + L"\\\\d", root + L"\\\\d/e"}},  // doubled and forward separators
        {root + L"\\a", {}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::string(row.path.begin(), row.path.end()));
        std::vector<CUIString> created;
        uint32_t error = 0;
        ASSERT_TRUE(CreateFolderChain(row.path.c_str(), &created, nullptr, &error));
        ASSERT_EQ(row.created.size(), created.size());
        // Recorded paths keep the caller's separators as written, doubled backslashes and forward
        // slashes included.
        for (size_t i = 0; i < created.size(); ++i) EXPECT_EQ(row.created[i], std::wstring(created[i].data()));
        EXPECT_TRUE(IsDirectory(row.path));
    }
    std::vector<CUIString> none;
    CUIString failed;
    uint32_t error = 0;
    // An empty or null path fails.
    EXPECT_FALSE(CreateFolderChain(L"", &none, &failed, &error));
    EXPECT_FALSE(CreateFolderChain(nullptr, &none, &failed, &error));
}

TEST(InstallOutcome, ExitCodesFollowHowFarTheInstallationGot)
{
    InstallResult ok;
    InstallResult failed;
    failed.failure = InstallFailure::FileInUse;
    InstallResult cancelled;
    cancelled.failure = InstallFailure::Cancelled;
    struct Row
    {
        std::vector<const InstallResult*> attempts;
        bool stillRunning;
        int expected;
    };
    // No attempt gives 2, an attempt still running gives 5 even after an earlier failure, a failed
    // last attempt gives 4, a successful last attempt gives 0, and a cancelled one gives 5.
    const Row rows[] = {
        {{}, false, 2},                   // closed before pressing install
        {{}, true, 5},                    // closed while the first attempt ran
        {{&failed}, false, 4},            // failed, then closed (or "退出")
        {{&failed, &ok}, false, 0},       // failed, retried, installed
        {{&ok}, false, 0},
        {{&failed}, true, 5},             // failed, retried, closed during the retry
        {{&cancelled}, false, 5},
    };
    for (const Row& row : rows)
    {
        CVXInstallOutcome outcome;
        for (const InstallResult* r : row.attempts)
        {
            // Each attempt is started and then finished; a final AttemptStarted without its finish
            // stands for an attempt still running at close.
            outcome.AttemptStarted();
            outcome.AttemptFinished(*r);
        }
        if (row.stillRunning) outcome.AttemptStarted();
        EXPECT_EQ(row.expected, outcome.ExitCode());
    }
}

// Folders the wizard created are removed at the end when nothing was installed in them, and
// only then.
TEST(InstallOutcome, UnusedFoldersAreRemovedAndUsedOnesStay)
{
    std::wstring root = MakeTestFolder(L"cleanup");
    StandInExtractor lib;
    CVXInstallOutcome outcome;
    // With 10 free bytes the attempt into A fails on space; the one into B, with space back,
    // succeeds.
    g_free = 10;  // the first attempt finds too little space
    InstallResult first = RunInstallJob(Job(PresentArchive(root), root + L"\\A\\Kestvane"), &lib, &InjectedFreeSpace);
    outcome.AttemptFinished(first);
    g_free = uint64_t(1) << 40;
    InstallResult second = RunInstallJob(Job(PresentArchive(root), root + L"\\B\\Kestvane"), &lib, &InjectedFreeSpace);
    outcome.AttemptFinished(second);
    ASSERT_TRUE(second.Succeeded());
    ASSERT_TRUE(WriteTextFile(root + L"\\B\\Kestvane\\VXApp.exe", "MZ"));  // what the extraction put there
    // A holds no installation and goes, root included no further; B holds a file and stays.
    outcome.RemoveUnusedFolders();
    EXPECT_FALSE(IsDirectory(root + L"\\A"));
    EXPECT_TRUE(IsFile(root + L"\\B\\Kestvane\\VXApp.exe"));
    EXPECT_TRUE(IsDirectory(root));  // existed before: never the wizard's to remove
}
