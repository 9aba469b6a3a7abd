// One installation attempt, as the extraction worker runs it: the checks that come before the
// first byte is written (library, payload, folder, free space), then the extraction, and the
// result in terms the wizard can tell the user about.
#pragma once

#include "InstallJournal.h"
#include "PayloadExtractor.h"
#include "core/UIString.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using Lomar::CUIString;

// What went wrong, one value per message the user gets.
enum class InstallFailure
{
    None,               // installed
    LibraryMissing,     // 7zCore.dll missing, damaged or too old
    PayloadMissing,     // vx.7z is not beside the installer
    PayloadDamaged,     // vx.7z is damaged, truncated, encrypted or uses what we cannot decode
    FolderNotWritable,  // the install folder cannot be created or written
    NotEnoughSpace,     // the volume is too small, found before or during the extraction
    FileInUse,          // a file to replace is held open (the product is running)
    Cancelled,          // the job's cancel callback asked to stop
    Other,              // anything else (memory, a fault of the library, an unreadable payload)
};

// A folder or file the library created or replaced (Vx7zCreatedKind).
struct CreatedItem
{
    CUIString path;
    int kind = VX7Z_CREATED_FILE;
};

struct InstallResult
{
    InstallFailure failure = InstallFailure::None;
    int32_t code = VX7Z_OK;              // the library's Vx7zCode, when it decided
    uint32_t systemError = 0;            // the Windows error behind it, 0 when none
    CUIString path;                      // the file or folder concerned
    std::string reason;                  // a short English explanation, for the log
    uint64_t required = 0;               // bytes the installation needs on the volume
    uint64_t available = 0;              // bytes the volume has free for this user
    std::vector<CUIString> createdFolders;  // levels of the install folder this attempt created, outermost first
    std::vector<CreatedItem> created;       // what the library created or replaced, in order
    size_t journalMark = 0;              // where this attempt begins in the run's journal
    bool undone = true;                  // after a failure or an undo: everything was taken back
    size_t undoneItems = 0;              // how many created or replaced items were taken back
    uint32_t undoMs = 0;                 // how long taking them back took

    bool Succeeded() const { return failure == InstallFailure::None; }
};

using ProgressCallback = std::function<void(uint64_t done, uint64_t total)>;

// The job record, copied into the worker's queue and out of it.
struct NINSTALL_INFO
{
    CUIString srcArchive;  // the installer's folder + "\vx.7z"
    CUIString destDir;     // the install folder
    ProgressCallback onProgress;                         // (done, total) in bytes; may be empty
    std::function<bool()> isCancelled;                   // asked between blocks of work; may be empty
    std::function<void(const InstallResult&)> onFinished;  // on the worker thread, once per job; may be empty
    // The run's record of what it created; may be null. A failed or cancelled attempt takes
    // back what it created before it reports.
    CInstallJournal* journal = nullptr;
    std::function<void(size_t undone, size_t total)> onUndo;  // while taking back; may be empty
    // Not an installation: take back what the journal holds from undoFrom on (a finished
    // attempt the user cancelled after all). The result says Cancelled.
    bool undoOnly = false;
    size_t undoFrom = 0;
};

// Free bytes available to this user on the volume of `folder`; false when unknown.
using FreeSpaceFn = bool (*)(const wchar_t* folder, uint64_t* available);
bool SystemFreeSpace(const wchar_t* folder, uint64_t* available);

// Bytes the archive needs on disk: its contents plus, for every file and folder, up to one
// allocation unit of 4 KiB that it does not fill. A file that is replaced keeps its old bytes
// (renamed to its backup) until the run is kept, so every new file needs its whole size: the
// old ones are counted already, as the space they take is not free.
uint64_t RequiredBytes(const Vx7zReport& query);

// Runs the attempt: nothing is created when the library or the payload fails; nothing is
// written into the folder when it cannot be written or its volume is too small.
InstallResult RunInstallJob(const NINSTALL_INFO& job, IPayloadExtractor* extractor,
                            FreeSpaceFn freeSpace = &SystemFreeSpace);

// Takes back what the journal holds from job.undoFrom on; the result of an undo-only job.
InstallResult RunUndoJob(const NINSTALL_INFO& job);

// What a library code means for the user. The archive's presence tells a missing payload from
// one that cannot be read.
InstallFailure FailureForCode(int32_t code, const wchar_t* archivePath);
