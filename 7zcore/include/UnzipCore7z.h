// 7zCore.dll: extracts a 7z archive into a folder.
//
// Two exports:
//   UnzipCore7z   the first interface, kept for old callers: ANSI paths, one bool.
//   Vx7zQueryW    reads an archive's headers and tells what extracting it would write.
//   Vx7zExtractW  wide paths, a result code per kind of failure, the path concerned,
//                 cancellation, and every folder and file it created, as it creates them.
// The Vx7z functions are plain C exports (no C++ types, no name decoration beyond the C one), so
// a caller can resolve them with GetProcAddress by the names above. No C++ exception leaves
// either export: out of memory and failures to start a thread are results like any other.
#pragma once

#include <stdint.h>
#include <wchar.h>

#if defined(_WIN32)
#if defined(VX7Z_BUILDING_DLL)
#define VX7Z_API __declspec(dllexport)
#else
#define VX7Z_API __declspec(dllimport)
#endif
#define VX7Z_CALL __cdecl
#else
#define VX7Z_API
#define VX7Z_CALL
#endif

#if defined(__cplusplus)
#include <functional>

// archivePath and destDir are zero-terminated texts in the ANSI code page. Blocks until the
// archive is done. onProgress (may be empty) receives (done, total) in unpacked bytes, from the
// calling thread or from the library's writer threads, never two calls at once; done never
// decreases, and done == total comes once, after success only.
// Returns false on any failure; files already written stay.
VX7Z_API bool UnzipCore7z(const char* archivePath, const char* destDir,
                          std::function<void(uint64_t done, uint64_t total)> onProgress);

extern "C" {
#endif

// Result codes of Vx7zQueryW and Vx7zExtractW. The values are fixed: callers store and compare them.
typedef enum Vx7zCode {
  VX7Z_OK = 0,
  VX7Z_ARCHIVE_UNREADABLE = 1,  // the archive is missing, or cannot be opened or read
  VX7Z_ARCHIVE_CORRUPT = 2,     // not a 7z archive, damaged or truncated, or a CRC does not match
  VX7Z_UNSUPPORTED_METHOD = 3,  // a valid archive using a method or feature this library does not decode
  VX7Z_ENCRYPTED = 4,           // the archive or one of its folders is encrypted
  VX7Z_ACCESS_DENIED = 5,       // the destination, or a folder or file in it, may not be created or written
  VX7Z_SHARING_VIOLATION = 6,   // a file to be replaced is open in another process without sharing
  VX7Z_DISK_FULL = 7,           // the destination's volume (or the user's quota) is full
  VX7Z_OUT_OF_MEMORY = 8,       // decoding needs more than the memory budget, or an allocation failed
  VX7Z_CANCELLED = 9,           // the caller's cancel callback asked to stop
  VX7Z_WRITE_FAILED = 10,       // any other failure to create or write in the destination
  VX7Z_BAD_ARGUMENT = 11,       // a null or empty path, a wrong structure size
  VX7Z_INTERNAL_ERROR = 12,     // a fault of the library itself (a thread that would not start, ...)
} Vx7zCode;

// What an onCreated report is about.
typedef enum Vx7zCreatedKind {
  VX7Z_CREATED_FOLDER = 0,  // a folder that did not exist before
  VX7Z_CREATED_FILE = 1,    // a file that did not exist before
  VX7Z_REPLACED_FILE = 2,   // a file that existed and is being replaced (see Vx7zJob.onCreated)
  VX7Z_NOT_CREATED = 3,     // the folder or file just reported was not made after all: not ours
} Vx7zCreatedKind;

typedef void(VX7Z_CALL* Vx7zProgressFn)(void* context, uint64_t done, uint64_t total);
typedef void(VX7Z_CALL* Vx7zCreatedFn)(void* context, const wchar_t* path, int kind);
typedef int(VX7Z_CALL* Vx7zCancelFn)(void* context);

// One extraction. Zero-initialise it, set structSize to sizeof(Vx7zJob), then the fields wanted.
typedef struct Vx7zJob {
  uint32_t structSize;
  // UTF-16 paths of any length (no code page is involved anywhere). destDir is created with its
  // missing parents; each folder created on the way is reported to onCreated.
  const wchar_t* archivePath;
  const wchar_t* destDir;
  // Handed back unchanged to every callback.
  void* context;
  // (done, total) in unpacked bytes. Called from the calling thread or from the library's writer
  // threads, never two calls at once. done never decreases; done == total comes once, as the last
  // report, and only on success. May be null.
  Vx7zProgressFn onProgress;
  // Every folder and file this extraction creates or replaces, with its full path. A new folder
  // or file is reported before it is made (the path does not exist yet at the call), so that a
  // caller that writes the report down first (a write-ahead journal) can roll back after a
  // failure or a kill at any moment. When the creation then fails (disk full, access denied), or
  // another program makes the path in between, a second call with VX7Z_NOT_CREATED takes the
  // report back: the path is not ours. Such a file is left as it is and its entry fails
  // (VX7Z_WRITE_FAILED); such a folder is used as one that was there. A caller killed between
  // the two calls may find a reported path that was never made: there is nothing to undo.
  // A file that exists is never written into. Its new bytes go to "NAME.~vxnew" beside it (a
  // stale file of that name is removed first); once they are complete and their CRC matched,
  // the old file is renamed to "NAME.~vxold" (replacing a stale one) and the new one to NAME.
  // It is reported before any of this, unchanged. With onCreated set, the "NAME.~vxold" backups
  // stay for the caller, who deletes them to keep the new files or renames them back to undo;
  // without it, each is deleted once the new file has its name. At every moment the old bytes
  // are whole under NAME or under NAME.~vxold, and NAME never holds new bytes half-written.
  // A file held open without sharing by another program makes the extraction fail (sharing
  // violation) and stays as it was. Same threading as onProgress, and never at the same time
  // as it. May be null.
  Vx7zCreatedFn onCreated;
  // Asked between blocks of work (a few milliseconds apart) on every thread of the extraction;
  // a non-zero answer stops all of them and the call returns VX7Z_CANCELLED, within 0.5 s of the
  // request. Must be safe to call from several threads. May be null.
  Vx7zCancelFn isCancelled;
  // Most bytes of memory the extraction may use: the archive's headers, the bookkeeping per
  // entry and the decoders' windows. 0 takes the library's default for this build: 1.5 GiB in
  // 64 bits, 384 MiB in 32 bits (what a 32-bit process can spare of its 2 GiB).
  uint64_t memoryLimit;
} Vx7zJob;

// The outcome of a call, beyond its code. Zero-initialise it and set structSize.
typedef struct Vx7zReport {
  uint32_t structSize;
  int32_t code;              // the same code the call returned
  uint32_t systemError;      // the Windows error code behind an I/O failure, else 0
  uint64_t totalUnpacked;    // bytes the archive's files hold (also set by a failed extraction when known)
  uint64_t fileCount;        // entries with data
  uint64_t folderCount;      // entries that are folders
  // For failures that concern one file or folder: its full path, zero-terminated. For failures
  // of the archive as a whole (unreadable, damaged headers, unsupported, encrypted): the
  // archive's path. Otherwise an empty text. Sized for the longest path Windows accepts, so it
  // is never cut (the structure is large: allocate it on the heap rather than on a small stack).
  wchar_t failedPath[32768];
  // A short English explanation for logs ("CRC mismatch in data.bin"), zero-terminated.
  char reason[256];
} Vx7zReport;

// Reads the archive's headers without writing anything: fills totalUnpacked, fileCount and
// folderCount so that the caller can check free space first. report may be null.
VX7Z_API int32_t VX7Z_CALL Vx7zQueryW(const wchar_t* archivePath, Vx7zReport* report);

// Extracts job->archivePath into job->destDir and blocks until done, failed or cancelled.
// Files that fail their CRC, and files not completely written, are removed; metadata is set only
// after a file's CRC matched. What was created before a failure stays, and onCreated has named it.
// report may be null.
VX7Z_API int32_t VX7Z_CALL Vx7zExtractW(const Vx7zJob* job, Vx7zReport* report);

#if defined(__cplusplus)
}  // extern "C"
#endif
