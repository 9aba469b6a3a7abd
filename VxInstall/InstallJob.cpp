#include "InstallJob.h"

#include "InstallSettings.h"
#include "JournalRecovery.h"
#include "RunMarker.h"

#include <windows.h>

#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>

namespace {

const uint64_t kAllocationSlack = 4096;

// What the library's callbacks reach. They run on the library's threads, one at a time, and
// no exception may go back into the library through them.
struct JobContext
{
    const NINSTALL_INFO* job = nullptr;
    std::mutex lock;
    std::vector<CreatedItem> created;
};

void VX7Z_CALL ProgressThunk(void* context, uint64_t done, uint64_t total)
{
    JobContext* c = static_cast<JobContext*>(context);
    try
    {
        if (c->job->onProgress) c->job->onProgress(done, total);
    }
    catch (...)
    {
    }
}

void VX7Z_CALL CreatedThunk(void* context, const wchar_t* path, int kind)
{
    JobContext* c = static_cast<JobContext*>(context);
    try
    {
        // The journal first: what is reported is on disk before the library goes on.
        if (c->job->journal) c->job->journal->OnLibraryReport(path, kind);
        std::lock_guard<std::mutex> hold(c->lock);
        const CUIString reported(path ? path : L"");
        if (kind != VX7Z_NOT_CREATED)
        {
            c->created.push_back(CreatedItem{reported, kind});
            return;
        }
        // Not made after all: not ours to list.
        for (auto it = c->created.rbegin(); it != c->created.rend(); ++it)
            if (it->kind != VX7Z_REPLACED_FILE && it->path == reported.data())
            {
                c->created.erase(std::next(it).base());
                break;
            }
    }
    catch (...)
    {
    }
}

int VX7Z_CALL CancelThunk(void* context)
{
    JobContext* c = static_cast<JobContext*>(context);
    try
    {
        // Also when the journal could not write down what comes: the step must not be taken.
        if (c->job->journal && c->job->journal->WriteFailed()) return 1;
        return c->job->isCancelled && c->job->isCancelled() ? 1 : 0;
    }
    catch (...)
    {
        return 0;
    }
}

// The report is large (a path of any length): it lives on the heap.
std::unique_ptr<Vx7zReport> NewReport()
{
    std::unique_ptr<Vx7zReport> report(new (std::nothrow) Vx7zReport());
    if (report) report->structSize = sizeof(Vx7zReport);
    return report;
}

bool IsArchiveSideCode(int32_t code)
{
    return code == VX7Z_ARCHIVE_UNREADABLE || code == VX7Z_ARCHIVE_CORRUPT || code == VX7Z_UNSUPPORTED_METHOD ||
           code == VX7Z_ENCRYPTED;
}

const char* DescribeCode(int32_t code)
{
    switch (code)
    {
    case VX7Z_ARCHIVE_UNREADABLE: return "the archive cannot be read";
    case VX7Z_ARCHIVE_CORRUPT: return "the archive is damaged";
    case VX7Z_UNSUPPORTED_METHOD: return "the archive uses an unsupported method";
    case VX7Z_ENCRYPTED: return "the archive is encrypted";
    case VX7Z_ACCESS_DENIED: return "access denied";
    case VX7Z_SHARING_VIOLATION: return "a file is in use";
    case VX7Z_DISK_FULL: return "the disk is full";
    case VX7Z_OUT_OF_MEMORY: return "out of memory";
    case VX7Z_CANCELLED: return "cancelled";
    case VX7Z_WRITE_FAILED: return "a write failed";
    case VX7Z_BAD_ARGUMENT: return "bad argument";
    default: return "internal error";
    }
}

// When the library names no path, the failure concerns the archive while its headers are read,
// and the archive or the folder during the extraction, by the kind of failure.
void TakeReport(InstallResult& result, int32_t code, Vx7zReport& report, const NINSTALL_INFO& job, bool querying)
{
    result.code = code;
    result.failure = FailureForCode(code, job.srcArchive);
    result.systemError = report.systemError;
    report.reason[sizeof report.reason - 1] = '\0';
    report.failedPath[sizeof report.failedPath / sizeof report.failedPath[0] - 1] = L'\0';
    result.reason = report.reason[0] ? report.reason : DescribeCode(code);
    if (report.failedPath[0]) result.path = report.failedPath;
    else result.path = (querying || IsArchiveSideCode(code)) ? job.srcArchive : job.destDir;
}

void Fail(InstallResult& result, InstallFailure failure, const wchar_t* path, uint32_t systemError, const char* reason)
{
    result.failure = failure;
    result.path = path;
    result.systemError = systemError;
    result.reason = reason;
}

// Creates and deletes a file in `dir`: the folder takes new files from this user.
bool ProbeWritable(const wchar_t* dir, uint32_t* error)
{
    for (int attempt = 0; attempt < 4; ++attempt)
    {
        CUIString probe;
        probe.format(L"%s\\~vx-write-check-%lu-%d.tmp", dir, (unsigned long)GetCurrentProcessId(), attempt);
        HANDLE file = CreateFileW(probe, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (file != INVALID_HANDLE_VALUE)
        {
            CloseHandle(file);
            return true;
        }
        *error = GetLastError();
        if (*error != ERROR_FILE_EXISTS) return false;
    }
    return false;
}

// A failed or cancelled attempt leaves the machine as it found it: what it created goes, what
// it replaced gets its old bytes back.
void TakeBack(InstallResult& result, const NINSTALL_INFO& job, size_t from)
{
    if (job.journal == nullptr) return;
    const DWORD start = GetTickCount();
    const size_t before = job.journal->Count();
    result.undone = job.journal->Rollback(from, job.onUndo);
    result.undoneItems = before - job.journal->Count();
    result.undoMs = GetTickCount() - start;
}

void TakeBack(InstallResult& result, const NINSTALL_INFO& job) { TakeBack(result, job, result.journalMark); }

} // namespace

bool SystemFreeSpace(const wchar_t* folder, uint64_t* available)
{
    ULARGE_INTEGER free = {};
    if (!GetDiskFreeSpaceExW(folder, &free, nullptr, nullptr)) return false;
    *available = free.QuadPart;
    return true;
}

uint64_t RequiredBytes(const Vx7zReport& query)
{
    return query.totalUnpacked + (query.fileCount + query.folderCount) * kAllocationSlack;
}

InstallFailure FailureForCode(int32_t code, const wchar_t* archivePath)
{
    switch (code)
    {
    case VX7Z_OK: return InstallFailure::None;
    case VX7Z_ARCHIVE_UNREADABLE:
    {
        if (archivePath && GetFileAttributesW(archivePath) != INVALID_FILE_ATTRIBUTES) return InstallFailure::Other;
        DWORD error = GetLastError();
        return (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) ? InstallFailure::PayloadMissing
                                                                                : InstallFailure::Other;
    }
    case VX7Z_ARCHIVE_CORRUPT:
    case VX7Z_UNSUPPORTED_METHOD:
    case VX7Z_ENCRYPTED: return InstallFailure::PayloadDamaged;
    case VX7Z_ACCESS_DENIED:
    case VX7Z_WRITE_FAILED: return InstallFailure::FolderNotWritable;
    case VX7Z_SHARING_VIOLATION: return InstallFailure::FileInUse;
    case VX7Z_DISK_FULL: return InstallFailure::NotEnoughSpace;
    case VX7Z_CANCELLED: return InstallFailure::Cancelled;
    default: return InstallFailure::Other;
    }
}

InstallResult RunInstallJob(const NINSTALL_INFO& job, IPayloadExtractor* extractor, FreeSpaceFn freeSpace)
{
    InstallResult result;
    if (extractor == nullptr)
    {
        Fail(result, InstallFailure::LibraryMissing, L"", 0, "no extraction library");
        return result;
    }
    ExtractorStatus status = extractor->Status();
    if (!status.usable)
    {
        Fail(result, InstallFailure::LibraryMissing, status.path, status.systemError, status.reason.c_str());
        return result;
    }
    std::unique_ptr<Vx7zReport> report = NewReport();
    if (!report)
    {
        Fail(result, InstallFailure::Other, job.srcArchive, ERROR_NOT_ENOUGH_MEMORY, "out of memory");
        return result;
    }

    // The payload first: a missing or damaged one must not leave folders behind.
    int32_t code = extractor->Query(job.srcArchive, report.get());
    if (code != VX7Z_OK)
    {
        TakeReport(result, code, *report, job, true);
        return result;
    }
    result.required = RequiredBytes(*report);

    CUIString failedLevel;
    uint32_t error = 0;
    const size_t mark = job.journal ? job.journal->Mark() : 0;
    result.journalMark = mark;
    // Before the first folder is made: a kill before the journal's file exists, or before an
    // entry names this folder, is found at the next start through the marker. It goes with
    // the journal's last item (kept or taken back).
    if (job.journal) WriteRunMarker(job.destDir, FirstMissingFolder(job.destDir));
    const bool chained = CreateFolderChain(job.destDir, &result.createdFolders, &failedLevel, &error);
    if (job.journal)
        for (const CUIString& level : result.createdFolders) job.journal->AddFolder(level);
    if (!chained)
    {
        Fail(result, InstallFailure::FolderNotWritable, failedLevel, error, "cannot create the folder");
        TakeBack(result, job);
        return result;
    }
    if (!ProbeWritable(job.destDir, &error))
    {
        bool full = error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL;
        Fail(result, full ? InstallFailure::NotEnoughSpace : InstallFailure::FolderNotWritable, job.destDir, error,
             "cannot write in the folder");
        if (full && freeSpace) freeSpace(job.destDir, &result.available);
        TakeBack(result, job);
        return result;
    }
    uint64_t available = 0;
    if (freeSpace && freeSpace(job.destDir, &available))
    {
        result.available = available;
        if (available < result.required)
        {
            Fail(result, InstallFailure::NotEnoughSpace, job.destDir, 0, "not enough free space");
            TakeBack(result, job);
            return result;
        }
    }

    // Write-ahead from here on: a kill leaves the list of what to take back in the folder.
    if (job.journal && !job.journal->Persist(JournalFileOf(job.destDir)))
    {
        Fail(result, InstallFailure::FolderNotWritable, JournalFileOf(job.destDir), GetLastError(), "cannot write the journal");
        TakeBack(result, job);
        return result;
    }

    JobContext context;
    context.job = &job;
    Vx7zJob extraction = {};
    extraction.structSize = sizeof(Vx7zJob);
    extraction.archivePath = job.srcArchive;
    extraction.destDir = job.destDir;
    extraction.context = &context;
    extraction.onProgress = &ProgressThunk;
    extraction.onCreated = &CreatedThunk;
    extraction.isCancelled = job.isCancelled || job.journal ? &CancelThunk : nullptr;
    std::memset(static_cast<void*>(report.get()), 0, sizeof(Vx7zReport));
    report->structSize = sizeof(Vx7zReport);
    code = extractor->Extract(&extraction, report.get());
    {
        std::lock_guard<std::mutex> hold(context.lock);
        result.created.swap(context.created);
    }
    if (code != VX7Z_OK)
    {
        TakeReport(result, code, *report, job, false);
        if (result.failure == InstallFailure::NotEnoughSpace && freeSpace) freeSpace(job.destDir, &result.available);
        // Stopped because the journal could not be written, not by the user: say why.
        if (code == VX7Z_CANCELLED && !(job.isCancelled && job.isCancelled()) && job.journal && job.journal->WriteFailed())
            Fail(result, InstallFailure::FolderNotWritable, JournalFileOf(job.destDir), 0, "cannot write the journal");
        TakeBack(result, job);
    }
    return result;
}

InstallResult RunUndoJob(const NINSTALL_INFO& job)
{
    InstallResult result;
    result.failure = InstallFailure::Cancelled;
    result.code = VX7Z_CANCELLED;
    result.reason = "cancelled";
    result.journalMark = job.undoFrom;
    TakeBack(result, job, job.undoFrom);
    return result;
}
