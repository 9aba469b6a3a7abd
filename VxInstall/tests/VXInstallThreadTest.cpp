/*
 * Checks CVXInstallThread, a worker that takes NINSTALL_INFO jobs through PostJob and runs them
 * one at a time, in posting order, against the extractor object it is given. Each job reports
 * progress and its InstallResult through its own callbacks. Destroying the worker cancels the
 * running job, waits for its result and drops the jobs still queued. The extractor records the
 * archives, destinations and cancel state it saw. Plenty answers every free-space query, and Job
 * builds a job from pointers into the caller's strings.
 */
#include "VXInstallThread.h"

#include "StandInExtractor.h"
#include "TestFolders.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

// Free space is not what these tests are about: plenty of it.
bool Plenty(const wchar_t*, uint64_t* available)
{
    *available = uint64_t(1) << 40;
    // 2^40 bytes, one TiB, reported with success.
    return true;
}

NINSTALL_INFO Job(const std::wstring& archive, const std::wstring& dest, ProgressCallback cb = nullptr)
{
    NINSTALL_INFO job;
    // Pointers, not copies: the strings must outlive every use of the returned job.
    job.srcArchive = archive.c_str();
    job.destDir = dest.c_str();
    job.onProgress = cb;
    return job;
}

} // namespace

TEST(InstallThread, JobQueuedRightAfterConstructionIsHandledWithItsResult)
{
    StandInExtractor lib;
    std::wstring dest = MakeTestFolder(L"thread") + L"\\Kestvane";
    std::atomic<int> results{0};
    InstallFailure seen = InstallFailure::Other;
    {
        CVXInstallThread worker(&lib, &Plenty);
        NINSTALL_INFO job = Job(L"C:\\a\\vx.7z", dest);
        job.onFinished = [&](const InstallResult& r) {
            seen = r.failure;
            ++results;
        };
        worker.PostJob(job);
        ASSERT_TRUE(lib.WaitFor(1));
    }
    EXPECT_EQ(L"C:\\a\\vx.7z", lib.archives[0]);
    EXPECT_EQ(dest, lib.dests[0]);
    EXPECT_TRUE(lib.hadCancel[0]);  // always one: stopping the worker cancels the running job
    EXPECT_EQ(1, results.load());
    EXPECT_EQ(InstallFailure::None, seen);
}

// Paths reach the library exactly as the user chose them, whatever the ANSI code page holds.
TEST(InstallThread, WidePathsReachTheLibraryUnchanged)
{
    StandInExtractor lib;
    std::wstring root = MakeTestFolder(L"wide");
    const std::wstring dests[] = {root + L"\\安装\\软件\\Kestvane", root + L"\\Ｇａｍｅｓ\\Kestvane",
                                  root + L"\\Łukasz\\Kestvane"};
    CVXInstallThread worker(&lib, &Plenty);
    // Every job uses the same archive path, so any change to the wide text shows up in both
    // lib.queried and lib.dests.
    for (const std::wstring& d : dests) worker.PostJob(Job(root + L"\\下载\\vx.7z", d));
    ASSERT_TRUE(lib.WaitFor(3));
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(dests[i], lib.dests[i]);
        EXPECT_EQ(root + L"\\下载\\vx.7z", lib.queried[i]);
        EXPECT_TRUE(IsDirectory(dests[i]));  // and the folder made is the real one
    }
    // A lossy narrowing would turn the full-width folder name into a plain "Games" folder.
    EXPECT_FALSE(IsDirectory(root + L"\\Games"));
}

TEST(InstallThread, JobsRunInOrderOneAtATimeWithTheirProgress)
{
    StandInExtractor lib;
    std::wstring dest = MakeTestFolder(L"order");
    std::atomic<uint64_t> lastDone{0};
    std::atomic<int> reports{0};
    CVXInstallThread worker(&lib, &Plenty);
    // Set before the first post so the first job is still blocked when the other two are posted.
    lib.release = false;  // the first job blocks while the others are queued behind it
    worker.PostJob(Job(L"one", dest, [&](uint64_t done, uint64_t) {
        lastDone = done;
        ++reports;
    }));
    while (lib.started.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // Posted only once the first job has started, so these two must wait in the queue.
    worker.PostJob(Job(L"two", dest));
    worker.PostJob(Job(L"three", dest));
    lib.release = true;
    ASSERT_TRUE(lib.WaitFor(3));
    EXPECT_EQ((std::vector<std::wstring>{L"one", L"two", L"three"}), lib.archives);
    // A peak of one extraction at a time shows the three jobs never overlapped.
    EXPECT_EQ(1, lib.maxInFlight.load());
    // Only the first job has a progress callback, and its last report must equal the extractor's
    // total.
    EXPECT_EQ(2, reports.load());
    EXPECT_EQ(lib.totalUnpacked, lastDone.load());
}

TEST(InstallThread, IdleWorkerStopsAtOnce)
{
    StandInExtractor lib;
    auto start = std::chrono::steady_clock::now();
    {
        CVXInstallThread worker(&lib, &Plenty);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::seconds(2));  // a lost wake-up would hang here, not run slow
    EXPECT_EQ(0u, lib.Finished());
}

TEST(InstallThread, StopDuringALongJobWaitsForItAndDiscardsTheRest)
{
    StandInExtractor lib;
    std::wstring dest = MakeTestFolder(L"stop");
    lib.release = false;
    // Declared outside the scope so it can be joined after the worker is gone.
    std::thread releaser;
    std::atomic<int> results{0};
    {
        CVXInstallThread worker(&lib, &Plenty);
        NINSTALL_INFO first = Job(L"long", dest);
        first.onFinished = [&](const InstallResult&) { ++results; };
        worker.PostJob(first);
        while (lib.started.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        worker.PostJob(Job(L"behind1", dest));
        worker.PostJob(Job(L"behind2", dest));
        // Releases the blocked job 200 ms later, while the destructor is already waiting on it.
        releaser = std::thread([&lib] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            lib.release = true;
        });
        // The destructor must wait for the running job, and its result still comes.
    }
    // Only "long" ran: the two queued jobs were dropped, not run during shutdown.
    EXPECT_EQ(1u, lib.Finished());
    EXPECT_EQ(L"long", lib.archives[0]);
    EXPECT_EQ(1, results.load());
    releaser.join();
    // A pause, then a second check that the dropped jobs do not start late.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(1u, lib.Finished());
}

// Stopping the worker stops the running extraction, which would otherwise never end, and the
// attempt takes back what it created (its files and the install folder) before it reports.
TEST(InstallThread, StopCancelsTheRunningJobAndTakesItBack)
{
    StandInExtractor lib;
    // The extraction runs until it is cancelled, making the two listed files in the destination.
    lib.untilCancelled = true;
    lib.creates = {L"a.bin", L"b.bin"};
    std::wstring base = MakeTestFolder(L"stop-cancels");
    std::wstring dest = base + L"\\Kestvane\\Kestvane";
    CInstallJournal journal;
    InstallResult result;
    {
        CVXInstallThread worker(&lib, &Plenty);
        NINSTALL_INFO job = Job(L"C:\\vx.7z", dest);
        job.journal = &journal;
        job.onFinished = [&](const InstallResult& r) { result = r; };
        worker.PostJob(job);
        while (lib.started.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        while (!IsFile(dest + L"\\b.bin")) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Taking the job back means its result reports a cancel, not success.
    EXPECT_EQ(InstallFailure::Cancelled, result.failure);
    EXPECT_TRUE(result.undone);
    EXPECT_EQ(4u, result.undoneItems);  // two folder levels, two files
    EXPECT_EQ(0u, journal.Count());
    // The two folder levels the job made are gone; base, made by MakeTestFolder, stays.
    EXPECT_FALSE(IsDirectory(base + L"\\Kestvane"));
}

TEST(InstallThread, ManyJobsFromManyPostsAreNeverLost)
{
    StandInExtractor lib;
    std::wstring dest = MakeTestFolder(L"many");
    CVXInstallThread worker(&lib, &Plenty);
    for (int i = 0; i < 20; ++i)
    {
        worker.PostJob(Job(std::to_wstring(i), dest));
        // Pausing on every third post varies the timing between posts and the worker's wake-ups.
        if (i % 3 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The second argument allows a longer wait for twenty jobs.
    ASSERT_TRUE(lib.WaitFor(20, 10000));
    for (int i = 0; i < 20; ++i) EXPECT_EQ(std::to_wstring(i), lib.archives[size_t(i)]);
}
