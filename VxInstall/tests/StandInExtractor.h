// A stand-in for 7zCore.dll behind the worker's extractor interface: answers chosen by the
// test, and a record of what it was asked, in order.
#pragma once

#include "PayloadExtractor.h"

#include <windows.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The public fields set what each call answers and record each call. The vectors are guarded by m,
// while the counters are atomic so Extract can update them outside the lock. The answer fields are
// read without a lock, so they are meant to be set before calls begin.
class StandInExtractor : public IPayloadExtractor
{
public:
    // What the next calls answer.
    bool usable = true;
    int32_t queryCode = VX7Z_OK;
    int32_t extractCode = VX7Z_OK;
    uint64_t totalUnpacked = 3 * 1024 * 1024;
    uint64_t fileCount = 3;
    uint64_t folderCount = 1;
    std::wstring failedPath;            // reported with a failure
    std::string reason;                 // reported with a failure
    uint32_t systemError = 0;
    std::vector<std::wstring> creates;  // reported to onCreated, relative to destDir, before success
    // Extract polls this every 5 ms, so a test can hold calls open and release them later.
    std::atomic<bool> release{true};    // while false, Extract blocks
    bool untilCancelled = false;        // Extract writes `creates`, then runs until asked to stop

    // What was asked.
    std::mutex m;
    std::condition_variable changed;
    std::vector<std::wstring> queried;
    std::vector<std::wstring> archives;
    std::vector<std::wstring> dests;
    std::vector<bool> hadCancel;
    // inFlight counts Extract calls currently running. maxInFlight keeps the highest value seen,
    // so a test can tell whether extractions overlapped.
    std::atomic<int> inFlight{0};
    std::atomic<int> maxInFlight{0};
    std::atomic<int> started{0};

    ExtractorStatus Status() const override
    {
        ExtractorStatus s;
        s.usable = usable;
        s.path = L"C:\\setup\\7zCore.dll";
        // When unusable, the status carries a fixed error code and reason alongside the fixed
        // library path.
        if (!usable)
        {
            s.systemError = 126;
            s.reason = "the library is missing";
        }
        return s;
    }

    int32_t Query(const wchar_t* archivePath, Vx7zReport* report) override
    {
        {
            std::lock_guard<std::mutex> lock(m);
            // The path is recorded under the lock before answering, so queried grows even for
            // failing queries.
            queried.push_back(archivePath);
        }
        report->code = queryCode;
        report->totalUnpacked = totalUnpacked;
        report->fileCount = fileCount;
        report->folderCount = folderCount;
        Fill(report, queryCode);
        return queryCode;
    }

    int32_t Extract(const Vx7zJob* job, Vx7zReport* report) override
    {
        int now = ++inFlight;
        int seen = maxInFlight.load();
        // compare_exchange_weak reloads seen on failure, and the loop stops once maxInFlight is at
        // least now. Two threads at 2 and 1 leave it at 2, whichever stores first.
        while (now > seen && !maxInFlight.compare_exchange_weak(seen, now)) {}
        ++started;
        while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Each call stays in flight for at least 10 ms after release, so calls started together
        // overlap.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (untilCancelled)
        {
            for (const std::wstring& item : creates)
            {
                std::wstring path = std::wstring(job->destDir) + L"\\" + item;
                if (job->onCreated) job->onCreated(job->context, path.c_str(), VX7Z_CREATED_FILE);
                HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
                if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
            }
            // The call returns only once the job's cancel callback reports true. This run is not
            // added to archives, so Finished and WaitFor do not count it.
            while (!(job->isCancelled && job->isCancelled(job->context)))
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            --inFlight;
            report->code = VX7Z_CANCELLED;
            return VX7Z_CANCELLED;
        }
        // Cancellation is sampled once, before the callbacks. With totalUnpacked at 3 MiB,
        // onProgress reports 1.5 MiB of 3 MiB in every case, and 3 of 3 only when the code is
        // VX7Z_OK.
        bool cancelled = job->isCancelled && job->isCancelled(job->context);
        for (const std::wstring& item : creates)
            if (job->onCreated) job->onCreated(job->context, (std::wstring(job->destDir) + L"\\" + item).c_str(), 1);
        if (job->onProgress) job->onProgress(job->context, totalUnpacked / 2, totalUnpacked);
        int32_t code = cancelled ? int32_t(VX7Z_CANCELLED) : extractCode;
        if (code == VX7Z_OK && job->onProgress) job->onProgress(job->context, totalUnpacked, totalUnpacked);
        report->code = code;
        Fill(report, code);
        --inFlight;
        // inFlight was already lowered at this point. The call is then recorded along with whether
        // a cancel callback was given, and waiters are woken.
        std::lock_guard<std::mutex> lock(m);
        archives.push_back(job->archivePath);
        dests.push_back(job->destDir);
        hadCancel.push_back(job->isCancelled != nullptr);
        changed.notify_all();
        return code;
    }

    size_t Finished()
    {
        std::lock_guard<std::mutex> lock(m);
        return archives.size();
    }

    bool WaitFor(size_t n, int ms = 5000)
    {
        std::unique_lock<std::mutex> lock(m);
        // Returns false if fewer than n calls finished within ms milliseconds.
        return changed.wait_for(lock, std::chrono::milliseconds(ms), [&] { return archives.size() >= n; });
    }

private:
    void Fill(Vx7zReport* report, int32_t code)
    {
        // A successful report is left as Query or Extract set it.
        if (code == VX7Z_OK) return;
        report->systemError = systemError;
        size_t n = 0;
        // Copies up to one less than the array's capacity, truncating longer paths, and always
        // terminates the result. For example, a 4-element array would keep "abc" of "abcdef".
        // reason is copied char by char the same way.
        for (; n < failedPath.size() && n + 1 < sizeof report->failedPath / sizeof(wchar_t); ++n)
            report->failedPath[n] = failedPath[n];
        report->failedPath[n] = L'\0';
        size_t r = 0;
        for (; r < reason.size() && r + 1 < sizeof report->reason; ++r) report->reason[r] = reason[r];
        report->reason[r] = '\0';
    }
};
