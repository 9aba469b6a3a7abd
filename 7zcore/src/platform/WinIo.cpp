// Windows layer: wide-character file API for the archive and the destination. Nothing in the
// destination is taken on trust: every folder the extraction creates or passes through, and
// every file before it is truncated or written, is checked through its own handle to be a
// plain folder or file whose final path lies where it should, inside the destination. So a
// junction or link planted there, or swapped in for a folder during the extraction, never
// redirects a write. A file that exists is never written into: its new bytes go to a file of
// their own beside it ("NAME.~vxnew"), and only once they are complete and known good does the
// old file step aside by a rename (to "NAME.~vxold") and the new one take its name by another.
// So a kill at any moment leaves the old bytes whole under one of the two names, and the new
// ones are never seen half-written under the final name. Times and attributes are set through
// the handle once the data is known good; a file that is not finished is deleted through its
// handle. A new folder or file is reported before it is made, and the report taken back when it
// is not made after all, so that a journal written from the reports names every step first.
#include <windows.h>

#include <mutex>
#include <string>
#include <unordered_set>

#include "../Utf16.h"
#include "PlatformIo.h"
#include "WinPaths.h"

namespace vx7z {
namespace {

constexpr DWORD kErrorDiskQuotaExceeded = 1295;  // ERROR_DISK_QUOTA_EXCEEDED, not in every SDK's headers

Result ResultOfError(DWORD err) {
  switch (err) {
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_PRIVILEGE_NOT_HELD:
    case ERROR_NETWORK_ACCESS_DENIED:
      return Result::accessDenied;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
      return Result::sharingViolation;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case kErrorDiskQuotaExceeded:
      return Result::diskFull;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return Result::memoryLimit;
    default:
      return Result::writeFailed;
  }
}

Status DestinationError(const std::string& what, const std::wstring& path, DWORD err) {
  const std::string p = WideToUtf8(DisplayPathOf(path));
  return Status(ResultOfError(err), what + " \"" + p + "\": error " + std::to_string(err)).WithPath(p).WithSystemError(err);
}

Status ArchiveError(const std::string& what, const std::wstring& path, DWORD err) {
  const std::string p = WideToUtf8(DisplayPathOf(path));
  return Status::Unreadable(what + " \"" + p + "\": error " + std::to_string(err)).WithPath(p).WithSystemError(err);
}

Status NotPlain(const std::wstring& path, const char* what) {
  const std::string p = WideToUtf8(DisplayPathOf(path));
  return Status::WriteFailed("\"" + p + "\" " + what).WithPath(p);
}

Status AppearedMeanwhile(const std::wstring& path, DWORD err) {
  const std::string p = WideToUtf8(DisplayPathOf(path));
  return Status::WriteFailed("\"" + p + "\" was made by another program while it was being created: left as it is")
      .WithPath(p)
      .WithSystemError(err);
}

// A handle closed when it goes out of scope.
class CHandle {
 public:
  explicit CHandle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
  ~CHandle() { reset(); }
  CHandle(const CHandle&) = delete;
  CHandle& operator=(const CHandle&) = delete;
  bool valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
  HANDLE get() const { return h_; }
  HANDLE release() {
    HANDLE h = h_;
    h_ = INVALID_HANDLE_VALUE;
    return h;
  }
  void reset(HANDLE h = INVALID_HANDLE_VALUE) {
    if (valid()) CloseHandle(h_);
    h_ = h;
  }

 private:
  HANDLE h_;
};

// True when nothing at all is at `path` (a link, even a dangling one, counts as something).
bool NothingAt(const std::wstring& path) {
  CHandle h(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  return !h.valid() && (GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND);
}

bool AlreadyThere(DWORD err) { return err == ERROR_FILE_EXISTS || err == ERROR_ALREADY_EXISTS; }

class CWinInFile : public IInFile {
 public:
  CWinInFile(HANDLE h, uint64_t size, std::wstring path) : h_(h), size_(size), path_(std::move(path)) {}
  uint64_t Size() const override { return size_; }
  std::string Name() const override { return WideToUtf8(path_.substr(path_.find_last_of(L"\\/") + 1)); }
  Status ReadAt(uint64_t offset, void* buffer, size_t size) override {
    if (offset > size_ || size > size_ - offset) return Status::Corrupt("read past the end of the archive");
    uint8_t* p = static_cast<uint8_t*>(buffer);
    while (size > 0) {
      // Positioned reads through OVERLAPPED offsets on a synchronous handle.
      OVERLAPPED ov = {};
      ov.Offset = DWORD(offset);
      ov.OffsetHigh = DWORD(offset >> 32);
      DWORD want = size > (1u << 30) ? (1u << 30) : DWORD(size), got = 0;
      if (!ReadFile(h_.get(), p, want, &got, &ov)) return ArchiveError("reading the archive", path_, GetLastError());
      if (got == 0) return ArchiveError("reading the archive", path_, ERROR_HANDLE_EOF);
      p += got;
      size -= got;
      offset += got;
    }
    return Status::Ok();
  }

 private:
  CHandle h_;
  uint64_t size_;
  std::wstring path_;
};

// The attribute bits we carry over; everything else (directory, reparse, compression) is not ours to set.
DWORD SettableAttributes(const CItemMeta& m) {
  if (!m.attribDefined) return 0;
  return m.attrib & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE);
}

// Time and attributes through the handle (zero fields are left as they are).
bool ApplyMeta(HANDLE h, const CItemMeta& meta, bool dir) {
  FILE_BASIC_INFO info = {};
  if (meta.mtimeDefined) info.LastWriteTime.QuadPart = LONGLONG(meta.mtime);
  DWORD attr = SettableAttributes(meta);
  if (attr) info.FileAttributes = attr | (dir ? FILE_ATTRIBUTE_DIRECTORY : 0);
  if (!info.LastWriteTime.QuadPart && !info.FileAttributes) return true;
  return SetFileInformationByHandle(h, FileBasicInfo, &info, sizeof info) != 0;
}

bool DeleteByHandle(HANDLE h) {
  FILE_DISPOSITION_INFO info = {TRUE};
  return SetFileInformationByHandle(h, FileDispositionInfo, &info, sizeof info) != 0;
}

// Where the handle's file really is ("\\?\C:\..."), links and junctions resolved; empty when
// the volume cannot tell.
std::wstring FinalPathOf(HANDLE h) {
  for (DWORD kind : {DWORD(FILE_NAME_NORMALIZED), DWORD(FILE_NAME_OPENED)}) {
    std::wstring buf(MAX_PATH, L'\0');
    DWORD n = GetFinalPathNameByHandleW(h, &buf[0], DWORD(buf.size()), kind | VOLUME_NAME_DOS);
    if (n >= buf.size()) {
      buf.assign(n + 1, L'\0');
      n = GetFinalPathNameByHandleW(h, &buf[0], DWORD(buf.size()), kind | VOLUME_NAME_DOS);
    }
    if (n > 0 && n < buf.size()) {
      buf.resize(n);
      return buf;
    }
  }
  return std::wstring();
}

std::wstring Join(const std::wstring& dir, const std::wstring& rel) {
  if (rel.empty()) return dir;
  return dir + (!dir.empty() && dir.back() == L'\\' ? L"" : L"\\") + rel;
}

// Clears the read-only bit of what `path` names (the link itself, never its target) and deletes it.
bool DeleteStale(const std::wstring& path) {
  CHandle h(CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!h.valid()) return GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND;
  FILE_BASIC_INFO basic = {};
  basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  SetFileInformationByHandle(h.get(), FileBasicInfo, &basic, sizeof basic);
  return DeleteByHandle(h.get());
}

// Where a replacement lands once it is complete.
struct CReplacement {
  std::wstring finalPath;   // the name the old file has and the new one takes
  std::wstring backupPath;  // the name the old file takes: finalPath + ".~vxold"
  bool keepBackup = false;  // a listener was told of the replacement and owns the backup
};

class CWinOutFile : public IOutFile {
 public:
  CWinOutFile(HANDLE h, std::wstring path, CReplacement replacement = CReplacement())
      : h_(h), path_(std::move(path)), replacement_(std::move(replacement)) {}
  ~CWinOutFile() override {
    if (h_.valid()) DeleteByHandle(h_.get());
  }
  Status Write(const uint8_t* data, size_t size) override {
    while (size > 0) {
      DWORD want = size > (1u << 30) ? (1u << 30) : DWORD(size), done = 0;
      if (!WriteFile(h_.get(), data, want, &done, nullptr)) return DestinationError("writing", ReportedPath(), GetLastError());
      if (done == 0) return DestinationError("writing", ReportedPath(), ERROR_DISK_FULL);
      data += done;
      size -= done;
    }
    return Status::Ok();
  }
  Status Finish(const CItemMeta& meta) override {
    if (!ApplyMeta(h_.get(), meta, false)) return DestinationError("setting the time and attributes of", ReportedPath(), GetLastError());
    if (!replacement_.finalPath.empty()) VX7Z_TRY(TakeTheName());
    if (!CloseHandle(h_.release())) return DestinationError("closing", ReportedPath(), GetLastError());
    return Status::Ok();
  }

 private:
  const std::wstring& ReportedPath() const { return replacement_.finalPath.empty() ? path_ : replacement_.finalPath; }

  // The old file steps aside, the new one takes its name; when the second rename fails the old
  // file gets its name back. A file held open by a running program refuses the first rename.
  // The new bytes are not flushed first: a killed process leaves them with the system, whole;
  // a power cut may leave the name with bytes never written, but the old ones lie whole under
  // the backup's name, which the listener was told of before the first byte.
  Status TakeTheName() {
    const CReplacement& r = replacement_;
    if (!DeleteStale(r.backupPath)) return DestinationError("replacing", r.finalPath, GetLastError());
    if (!MoveFileExW(r.finalPath.c_str(), r.backupPath.c_str(), 0)) return DestinationError("replacing", r.finalPath, GetLastError());
    if (!MoveFileExW(path_.c_str(), r.finalPath.c_str(), 0)) {
      const DWORD err = GetLastError();
      MoveFileExW(r.backupPath.c_str(), r.finalPath.c_str(), 0);
      return DestinationError("replacing", r.finalPath, err);
    }
    if (!r.keepBackup) DeleteStale(r.backupPath);
    return Status::Ok();
  }

  CHandle h_;
  std::wstring path_;
  CReplacement replacement_;
};

class CWinFileSystem : public IFileSystem {
 public:
  CWinFileSystem(std::wstring root, HANDLE rootHandle, std::wstring rootFinal, CreatedFn onCreated)
      : root_(std::move(root)), rootHandle_(rootHandle), rootFinal_(std::move(rootFinal)), onCreated_(std::move(onCreated)) {}

  Status CreateDirectories(const std::string& rel) override {
    size_t start = 0;
    while (start < rel.size()) {
      size_t end = rel.find('/', start);
      if (end == std::string::npos) end = rel.size();
      const std::string part = rel.substr(0, end);
      start = end + 1;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (verified_.count(part)) continue;
      }
      VX7Z_TRY(MakeFolder(WideRel(part)));
      std::lock_guard<std::mutex> lock(mutex_);
      verified_.insert(part);
    }
    return Status::Ok();
  }

  // A new file is reported before it is made. When another program makes the path in between,
  // the report is taken back and the entry fails: what was announced as ours is never replaced.
  Status CreateOutFile(const std::string& rel, std::unique_ptr<IOutFile>& file) override {
    const std::wstring wrel = WideRel(rel), path = Join(root_, wrel);
    if (!NothingAt(path)) return OpenReplacement(path, wrel, file);
    Report(CreatedKind::file, path);
    CHandle h(CreateFileW(path.c_str(), kWriteAccess, 0, nullptr, CREATE_NEW, kWriteFlags, nullptr));
    if (!h.valid()) {
      const DWORD err = GetLastError();
      Report(CreatedKind::notCreated, path);
      if (AlreadyThere(err)) return AppearedMeanwhile(path, err);
      return DestinationError("creating", path, err);
    }
    if (!InPlace(h.get(), wrel)) {
      if (DeleteByHandle(h.get())) Report(CreatedKind::notCreated, path);
      return NotPlain(path, "leads outside the destination");
    }
    file.reset(new CWinOutFile(h.release(), path));
    return Status::Ok();
  }

  Status SetDirectoryMeta(const std::string& rel, const CItemMeta& meta) override {
    if (!meta.mtimeDefined && !SettableAttributes(meta)) return Status::Ok();
    const std::wstring wrel = WideRel(rel), path = Join(root_, wrel);
    CHandle h(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                          FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!h.valid()) return DestinationError("opening the folder", path, GetLastError());
    if (!IsPlainFolder(h.get(), wrel)) return NotPlain(path, "is not a plain folder inside the destination");
    if (!ApplyMeta(h.get(), meta, true)) return DestinationError("setting the time and attributes of", path, GetLastError());
    return Status::Ok();
  }

  std::string FullPath(const std::string& rel) const override { return WideToUtf8(DisplayPathOf(Join(root_, WideRel(rel)))); }

 private:
  static constexpr DWORD kWriteAccess = GENERIC_WRITE | DELETE | FILE_READ_ATTRIBUTES;
  static constexpr DWORD kWriteFlags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_OPEN_REPARSE_POINT;
  static constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  static constexpr const wchar_t* kNewSuffix = L".~vxnew";
  static constexpr const wchar_t* kOldSuffix = L".~vxold";

  static std::wstring WideRel(const std::string& rel) {
    std::wstring w = Utf8ToWide(rel);
    for (wchar_t& c : w)
      if (c == L'/') c = L'\\';
    return w;
  }

  void Report(CreatedKind kind, const std::wstring& path) {
    if (!onCreated_) return;
    std::lock_guard<std::mutex> lock(reportMutex_);
    onCreated_(kind, WideToUtf8(DisplayPathOf(path)));
  }

  // The handle's file is where `wrel` says, below the destination's real place. Without a
  // final path from the volume (some network shares), the attribute checks stand alone.
  bool InPlace(HANDLE h, const std::wstring& wrel) const {
    if (rootFinal_.empty()) return true;
    const std::wstring actual = FinalPathOf(h), expected = Join(rootFinal_, wrel);
    return !actual.empty() && CompareStringOrdinal(actual.c_str(), int(actual.size()), expected.c_str(),
                                                   int(expected.size()), TRUE) == CSTR_EQUAL;
  }

  bool IsPlainFolder(HANDLE h, const std::wstring& wrel) const {
    BY_HANDLE_FILE_INFORMATION info;
    return GetFileInformationByHandle(h, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
           !(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && InPlace(h, wrel);
  }

  // A missing folder is reported before it is made; one that another program made in between is
  // taken back and then used as one that was there.
  Status MakeFolder(const std::wstring& wrel) {
    const std::wstring path = Join(root_, wrel);
    bool created = false;
    if (NothingAt(path)) {
      Report(CreatedKind::folder, path);
      created = CreateDirectoryW(path.c_str(), nullptr) != 0;
      if (!created) {
        const DWORD err = GetLastError();
        Report(CreatedKind::notCreated, path);
        if (!AlreadyThere(err)) return DestinationError("creating the folder", path, err);
      }
    }
    CHandle h(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES | (created ? DELETE : 0), kShareAll, nullptr, OPEN_EXISTING,
                          FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!h.valid()) return DestinationError("opening the folder", path, GetLastError());
    if (!IsPlainFolder(h.get(), wrel)) {
      if (created && DeleteByHandle(h.get())) Report(CreatedKind::notCreated, path);  // made through a link: taken back
      return NotPlain(path, "is not a plain folder inside the destination");
    }
    return Status::Ok();
  }

  // Starts the replacement of what exists at `path`: it is looked at through a handle that
  // keeps nobody out and changes nothing, reported while it still holds its old bytes, and left
  // as it is; the new bytes go to "NAME.~vxnew" beside it (a stale one is removed first), which
  // takes the name once complete. Anything that leads outside the destination is refused
  // untouched; a link or a file with other names steps aside whole, never written through.
  Status OpenReplacement(const std::wstring& path, const std::wstring& wrel, std::unique_ptr<IOutFile>& file) {
    {
      CHandle look(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
      if (!look.valid()) return DestinationError("opening", path, GetLastError());
      BY_HANDLE_FILE_INFORMATION info;
      if (!GetFileInformationByHandle(look.get(), &info)) return DestinationError("inspecting", path, GetLastError());
      if (!InPlace(look.get(), wrel)) return NotPlain(path, "leads outside the destination");
      if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return NotPlain(path, "exists and is a folder");
      Report(CreatedKind::replacedFile, path);
    }
    const std::wstring temp = path + kNewSuffix, tempRel = wrel + kNewSuffix;
    {
      CHandle stale(CreateFileW(temp.c_str(), DELETE | FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
      if (stale.valid() && (!InPlace(stale.get(), tempRel) || !DeleteByHandle(stale.get())))
        return NotPlain(temp, "is in the way and cannot be removed");
    }
    // Shared for deletion: the finished file is renamed while this handle still holds it.
    CHandle h(CreateFileW(temp.c_str(), kWriteAccess, FILE_SHARE_DELETE, nullptr, CREATE_NEW, kWriteFlags, nullptr));
    if (!h.valid()) return DestinationError("creating", temp, GetLastError());
    if (!InPlace(h.get(), tempRel)) {
      DeleteByHandle(h.get());
      return NotPlain(temp, "leads outside the destination");
    }
    CReplacement replacement;
    replacement.finalPath = path;
    replacement.backupPath = path + kOldSuffix;
    replacement.keepBackup = static_cast<bool>(onCreated_);
    file.reset(new CWinOutFile(h.release(), temp, std::move(replacement)));
    return Status::Ok();
  }

  std::wstring root_;       // absolute, with the \\?\ prefix when it is a drive or UNC path
  CHandle rootHandle_;      // held so that the destination cannot be renamed or replaced meanwhile
  std::wstring rootFinal_;  // the destination's final path, where everything must land
  CreatedFn onCreated_;
  std::mutex reportMutex_;
  std::mutex mutex_;
  std::unordered_set<std::string> verified_;  // folders already made or checked
};

// Characters of a long path that name the volume: "\\?\C:\" or "\\?\UNC\server\share\".
size_t VolumePrefixLength(const std::wstring& p) {
  if (p.compare(0, 8, L"\\\\?\\UNC\\") == 0) {
    size_t server = p.find(L'\\', 8);
    size_t share = server == std::wstring::npos ? server : p.find(L'\\', server + 1);
    return share == std::wstring::npos ? p.size() : share + 1;
  }
  if (p.compare(0, 4, L"\\\\?\\") == 0 && p.size() >= 7 && p[5] == L':') return 7;
  return 0;
}

}  // namespace

Status OpenArchiveFileW(const std::wstring& path, std::unique_ptr<IInFile>& file) {
  CHandle h(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!h.valid()) return ArchiveError("opening the archive", path, GetLastError());
  LARGE_INTEGER size;
  if (!GetFileSizeEx(h.get(), &size)) return ArchiveError("reading the size of", path, GetLastError());
  file.reset(new CWinInFile(h.release(), uint64_t(size.QuadPart), path));
  return Status::Ok();
}

Status OpenDestinationW(const std::wstring& dir, std::unique_ptr<IFileSystem>& fs, CreatedFn onCreated) {
  if (dir.empty()) return Status::BadArgument("empty destination folder");
  std::wstring root = LongPathOf(dir);
  while (root.size() > 1 && (root.back() == L'\\' || root.back() == L'/')) root.pop_back();
  if (!root.empty() && root.back() == L':') root += L'\\';  // a drive's root keeps its separator
  // Create the destination and its missing parents, from the first folder past the volume.
  for (size_t at = VolumePrefixLength(root); at <= root.size(); ++at) {
    if (at != root.size() && root[at] != L'\\') continue;
    const std::wstring part = root.substr(0, at);
    if (part.empty() || part.back() == L'\\' || !NothingAt(part)) continue;
    const std::string reported = WideToUtf8(DisplayPathOf(part));
    if (onCreated) onCreated(CreatedKind::folder, reported);
    if (!CreateDirectoryW(part.c_str(), nullptr)) {
      const DWORD err = GetLastError();
      if (onCreated) onCreated(CreatedKind::notCreated, reported);
      if (!AlreadyThere(err)) return DestinationError("creating the folder", part, err);
    }
  }
  // Others may keep reading and writing in it, but not rename or delete it while we work,
  // unless someone who may delete it holds it already.
  const DWORD access = FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
  CHandle h(CreateFileW(root.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                        FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!h.valid() && GetLastError() == ERROR_SHARING_VIOLATION)
    h.reset(CreateFileW(root.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!h.valid()) return DestinationError("opening the folder", root, GetLastError());
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h.get(), &info) || !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return NotPlain(root, "is not a folder");
  std::wstring rootFinal = FinalPathOf(h.get());
  fs.reset(new CWinFileSystem(root, h.release(), rootFinal, std::move(onCreated)));
  return Status::Ok();
}

Status OpenArchiveFile(const std::string& path, std::unique_ptr<IInFile>& file) {
  return OpenArchiveFileW(LongPathOf(Utf8ToWide(path)), file);
}

Status OpenDestination(const std::string& dir, std::unique_ptr<IFileSystem>& fs, CreatedFn onCreated) {
  return OpenDestinationW(Utf8ToWide(dir), fs, std::move(onCreated));
}

std::wstring Utf8ToWide(const std::string& s) {
  static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 wide characters");
  std::u16string u = Utf8ToUtf16(s);
  return std::wstring(u.begin(), u.end());
}

std::string WideToUtf8(const std::wstring& w) { return Utf16ToUtf8(std::u16string(w.begin(), w.end())); }

std::wstring LongPathOf(const std::wstring& path) {
  if (path.compare(0, 4, L"\\\\?\\") == 0) return path;
  DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (n == 0) return path;
  std::wstring full(n, L'\0');
  n = GetFullPathNameW(path.c_str(), n, &full[0], nullptr);
  full.resize(n);
  // The \\?\ form lifts the 260-character limit; it needs a full, normalised path.
  if (full.size() >= 3 && full[1] == L':' && full[2] == L'\\') return L"\\\\?\\" + full;
  if (full.compare(0, 2, L"\\\\") == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return full;
}

std::wstring DisplayPathOf(const std::wstring& p) {
  if (p.compare(0, 8, L"\\\\?\\UNC\\") == 0) return L"\\\\" + p.substr(8);
  if (p.compare(0, 4, L"\\\\?\\") == 0) return p.substr(4);
  return p;
}

}  // namespace vx7z
