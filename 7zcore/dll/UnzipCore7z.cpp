// The exports of 7zCore.dll: the wide-path interface with result codes, cancellation and the
// list of what it creates, and the first interface with ANSI paths and one bool.
#include "UnzipCore7z.h"

#include <windows.h>

#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "../src/Extractor.h"
#include "../src/platform/WinPaths.h"

namespace {

// Maps each library result onto its exported code. The final return covers a value outside the
// enumeration.
int32_t CodeOf(vx7z::Result r) {
  switch (r) {
    case vx7z::Result::ok: return VX7Z_OK;
    case vx7z::Result::archiveUnreadable: return VX7Z_ARCHIVE_UNREADABLE;
    case vx7z::Result::corrupt: return VX7Z_ARCHIVE_CORRUPT;
    case vx7z::Result::unsupported: return VX7Z_UNSUPPORTED_METHOD;
    case vx7z::Result::encrypted: return VX7Z_ENCRYPTED;
    case vx7z::Result::accessDenied: return VX7Z_ACCESS_DENIED;
    case vx7z::Result::sharingViolation: return VX7Z_SHARING_VIOLATION;
    case vx7z::Result::diskFull: return VX7Z_DISK_FULL;
    case vx7z::Result::memoryLimit: return VX7Z_OUT_OF_MEMORY;
    case vx7z::Result::cancelled: return VX7Z_CANCELLED;
    case vx7z::Result::writeFailed: return VX7Z_WRITE_FAILED;
    case vx7z::Result::badArgument: return VX7Z_BAD_ARGUMENT;
    case vx7z::Result::internal: return VX7Z_INTERNAL_ERROR;
  }
  return VX7Z_INTERNAL_ERROR;
}

// An unexpected kind is reported as a new file.
int KindOf(vx7z::CreatedKind kind) {
  switch (kind) {
    case vx7z::CreatedKind::folder: return VX7Z_CREATED_FOLDER;
    case vx7z::CreatedKind::file: return VX7Z_CREATED_FILE;
    case vx7z::CreatedKind::replacedFile: return VX7Z_REPLACED_FILE;
    case vx7z::CreatedKind::notCreated: return VX7Z_NOT_CREATED;
  }
  return VX7Z_CREATED_FILE;
}

// A null report is allowed: the return value then carries the whole outcome. A non-null report
// must match this build's structure size exactly, so a caller built against another layout gets
// VX7Z_BAD_ARGUMENT before anything is written into its structure.
bool ReportUsable(const Vx7zReport* report) { return !report || report->structSize == sizeof(Vx7zReport); }

// Copies at most `capacity - 1` bytes of UTF-8, never cutting a character, and a terminator.
void CopyReason(char* out, size_t capacity, const std::string& text) {
  // With capacity 256 and a 300-byte text, n starts at 255. While text[n] is a UTF-8 continuation
  // byte (10xxxxxx), n steps back, so the cut falls at the start of a character and no partial
  // sequence is copied.
  size_t n = text.size() < capacity ? text.size() : capacity - 1;
  while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

// Writes the outcome into the caller's report and returns its code. No allocation happens
// here when the status carries no texts, so an out-of-memory outcome can always be reported.
int32_t Conclude(Vx7zReport* report, const vx7z::Status& st, const vx7z::CArchiveSummary& summary,
                 const wchar_t* archivePath) {
  const int32_t code = CodeOf(st.result());
  // Without a report, the code is the only result.
  if (!report) return code;
  report->code = code;
  report->systemError = st.systemError();
  report->totalUnpacked = summary.totalUnpacked;
  report->fileCount = summary.fileCount;
  report->folderCount = summary.folderCount;
  // Both texts are emptied before the try block, so an exception inside it still leaves them
  // terminated.
  report->failedPath[0] = L'\0';
  report->reason[0] = '\0';
  try {
    std::wstring path;
    // A path carried by the status takes precedence. Otherwise, for the four failures of the
    // archive as a whole, the archive's own path is shown in display form.
    if (!st.path().empty()) {
      path = vx7z::Utf8ToWide(st.path());
    } else if (archivePath && (code == VX7Z_ARCHIVE_UNREADABLE || code == VX7Z_ARCHIVE_CORRUPT ||
                               code == VX7Z_UNSUPPORTED_METHOD || code == VX7Z_ENCRYPTED)) {
      path = vx7z::DisplayPathOf(vx7z::LongPathOf(archivePath));  // the archive is what is concerned
    }
    // The capacity is counted in wchar_t. A longer path keeps capacity - 1 characters plus the
    // terminator.
    const size_t capacity = sizeof report->failedPath / sizeof report->failedPath[0];
    const size_t n = path.size() < capacity ? path.size() : capacity - 1;
    std::memcpy(report->failedPath, path.data(), n * sizeof(wchar_t));
    report->failedPath[n] = L'\0';
    // The reason is filled only on failure; after success it stays empty.
    if (!st.ok()) CopyReason(report->reason, sizeof report->reason, st.reason());
  } catch (...) {
    CopyReason(report->reason, sizeof report->reason, "out of memory while reporting");
  }
  return code;
}

// Takes no caller memory limit, so the headers are read under default CReadLimits.
vx7z::Status Query(const wchar_t* archivePath, vx7z::CArchiveSummary& summary) {
  if (!archivePath || !*archivePath) return vx7z::Status::BadArgument("no archive path");
  std::unique_ptr<vx7z::IInFile> file;
  VX7Z_TRY(vx7z::OpenArchiveFileW(vx7z::LongPathOf(archivePath), file));
  return vx7z::QueryArchive(*file, vx7z::CReadLimits(), summary);
}

vx7z::Status Extract(const Vx7zJob& job, vx7z::CArchiveSummary& summary) {
  if (!job.archivePath || !*job.archivePath) return vx7z::Status::BadArgument("no archive path");
  if (!job.destDir || !*job.destDir) return vx7z::Status::BadArgument("no destination folder");
  // Progress and creation reports come from several threads; the caller gets them one at a time.
  std::mutex callbacks;
  vx7z::CExtractOptions options;
  // Zero keeps the library default already in options.
  if (job.memoryLimit) options.limits.memoryLimit = job.memoryLimit;
  if (job.onProgress)
    options.onProgress = [&](uint64_t done, uint64_t total) {
      std::lock_guard<std::mutex> lock(callbacks);
      job.onProgress(job.context, done, total);
    };
  // Not serialised through the mutex: the exported contract requires isCancelled to be callable
  // from several threads at once.
  if (job.isCancelled) options.isCancelled = [&job] { return job.isCancelled(job.context) != 0; };
  vx7z::CreatedFn onCreated;
  if (job.onCreated)
    onCreated = [&](vx7z::CreatedKind kind, const std::string& path) {
      // The UTF-8 to UTF-16 conversion allocates, so it is done before taking the lock, which
      // keeps the other threads' wait short.
      const std::wstring wide = vx7z::Utf8ToWide(path);
      std::lock_guard<std::mutex> lock(callbacks);
      job.onCreated(job.context, wide.c_str(), KindOf(kind));
    };
  std::unique_ptr<vx7z::IInFile> file;
  VX7Z_TRY(vx7z::OpenArchiveFileW(vx7z::LongPathOf(job.archivePath), file));
  std::unique_ptr<vx7z::IFileSystem> fs;
  // Creation reports belong to the destination, which receives the callback; progress and
  // cancellation travel through options.
  VX7Z_TRY(vx7z::OpenDestinationW(job.destDir, fs, std::move(onCreated)));
  // summary is passed so its counts can reach the report even when extraction fails.
  return vx7z::ExtractArchive(*file, fs.get(), options, &summary);
}

// False when the text is not valid in the ANSI code page.
bool AnsiToWide(const char* s, std::wstring& out) {
  // The first call measures, including the terminator. MB_ERR_INVALID_CHARS makes byte sequences
  // invalid in the code page fail instead of being replaced.
  int n = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, s, -1, nullptr, 0);
  if (n <= 0) return false;
  out.assign(size_t(n), L'\0');
  if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, s, -1, &out[0], n) <= 0) return false;
  // Drops the terminator counted in n.
  out.resize(size_t(n - 1));
  return true;
}

}  // namespace

int32_t VX7Z_CALL Vx7zQueryW(const wchar_t* archivePath, Vx7zReport* report) {
  // Checked before anything else, so Conclude never writes into a structure of another size.
  if (!ReportUsable(report)) return VX7Z_BAD_ARGUMENT;
  vx7z::CArchiveSummary summary;
  vx7z::Status st;
  try {
    st = Query(archivePath, summary);
  } catch (const std::bad_alloc&) {
    // Empty texts make the status carry nothing that must be allocated for Conclude to report it.
    st = vx7z::Status(vx7z::Result::memoryLimit, std::string());
  } catch (...) {
    st = vx7z::Status(vx7z::Result::internal, std::string());
  }
  return Conclude(report, st, summary, archivePath);
}

int32_t VX7Z_CALL Vx7zExtractW(const Vx7zJob* job, Vx7zReport* report) {
  if (!ReportUsable(report)) return VX7Z_BAD_ARGUMENT;
  vx7z::CArchiveSummary summary;
  vx7z::Status st;
  try {
    // The job's size is checked inside the try, so a bad job still goes through Conclude and fills
    // the report.
    if (!job || job->structSize != sizeof(Vx7zJob))
      st = vx7z::Status::BadArgument("no job, or a job structure of another size");
    else
      st = Extract(*job, summary);
  } catch (const std::bad_alloc&) {
    st = vx7z::Status(vx7z::Result::memoryLimit, std::string());
  } catch (...) {
    st = vx7z::Status(vx7z::Result::internal, std::string());
  }
  // The archive path is read only from a job whose layout matched.
  return Conclude(report, st, summary, job && job->structSize == sizeof(Vx7zJob) ? job->archivePath : nullptr);
}

// Any failure, including a thrown exception, becomes false with no detail. The calls run with
// default limits and no cancellation, and only the archive path goes through LongPathOf.
bool UnzipCore7z(const char* archivePath, const char* destDir,
                 std::function<void(uint64_t done, uint64_t total)> onProgress) {
  try {
    if (!archivePath || !destDir || !*archivePath || !*destDir) return false;
    std::wstring archive, dest;
    // Text the ANSI code page cannot decode fails the call rather than being extracted under a
    // wrong name.
    if (!AnsiToWide(archivePath, archive) || !AnsiToWide(destDir, dest)) return false;
    std::unique_ptr<vx7z::IInFile> file;
    if (!vx7z::OpenArchiveFileW(vx7z::LongPathOf(archive), file).ok()) return false;
    std::unique_ptr<vx7z::IFileSystem> fs;
    if (!vx7z::OpenDestinationW(dest, fs).ok()) return false;
    vx7z::CExtractOptions options;
    options.onProgress = std::move(onProgress);
    return vx7z::ExtractArchive(*file, fs.get(), options).ok();
  } catch (...) {
    return false;
  }
}
