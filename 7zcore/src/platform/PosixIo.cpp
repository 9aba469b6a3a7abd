// POSIX layer: pread for the archive; the destination is reached only through folder
// descriptors opened from the destination root one component at a time with O_NOFOLLOW, so a
// link planted in the destination, or a folder swapped for one during the extraction, never
// redirects a write. Files with other names (hard links) are replaced, not written through.
// A new folder or file is reported before it is made, and the report taken back when it is not
// made after all, so that a journal written from the reports names every step first.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <mutex>

#include "../PathClean.h"
#include "PlatformIo.h"

namespace vx7z {
namespace {

Result ResultOfErrno(int err) {
  switch (err) {
    case EACCES:
    case EPERM:
    case EROFS:
      return Result::accessDenied;
    case ETXTBSY:
    case EBUSY:
      return Result::sharingViolation;
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
      return Result::diskFull;
    case ENOMEM:
      return Result::memoryLimit;
    default:
      return Result::writeFailed;
  }
}

Status DestinationError(const std::string& what, const std::string& path, int err) {
  return Status(ResultOfErrno(err), what + " \"" + path + "\": " + std::strerror(err)).WithPath(path).WithSystemError(uint32_t(err));
}

// True when `name` in folder `dir` names nothing, not even a link; errno tells otherwise why not.
bool NothingAt(int dir, const char* name) {
  struct stat st;
  return fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
}

Status ArchiveError(const std::string& what, const std::string& path, int err) {
  return Status::Unreadable(what + " \"" + path + "\": " + std::strerror(err)).WithPath(path).WithSystemError(uint32_t(err));
}

class CPosixInFile : public IInFile {
 public:
  CPosixInFile(int fd, uint64_t size, std::string path) : fd_(fd), size_(size), path_(std::move(path)) {}
  ~CPosixInFile() override { close(fd_); }
  uint64_t Size() const override { return size_; }
  std::string Name() const override { return path_.substr(path_.rfind('/') + 1); }
  Status ReadAt(uint64_t offset, void* buffer, size_t size) override {
    if (offset > size_ || size > size_ - offset) return Status::Corrupt("read past the end of the archive");
    uint8_t* p = static_cast<uint8_t*>(buffer);
    while (size > 0) {
      ssize_t n = pread(fd_, p, size, off_t(offset));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return ArchiveError("reading the archive", path_, errno);
      if (n == 0) return Status::Unreadable("the archive became shorter while reading").WithPath(path_);
      p += n;
      size -= size_t(n);
      offset += uint64_t(n);
    }
    return Status::Ok();
  }

 private:
  int fd_;
  uint64_t size_;
  std::string path_;
};

struct timespec ToTimespec(uint64_t filetime) {
  const uint64_t kEpochDiff = 116444736000000000ull;  // 1601 to 1970 in 100 ns
  struct timespec ts;
  int64_t t = int64_t(filetime - kEpochDiff);
  int64_t sec = t / 10000000, rem = t % 10000000;
  if (rem < 0) {
    rem += 10000000;
    --sec;
  }
  ts.tv_sec = time_t(sec);
  ts.tv_nsec = long(rem * 100);
  return ts;
}

// Permission bits to apply, or -1 to leave the default.
int ModeFor(const CItemMeta& m, bool dir) {
  if (!m.attribDefined) return -1;
  if (m.attrib & 0x8000) return int((m.attrib >> 16) & 0777);
  if (m.attrib & 0x01) return dir ? 0555 : 0444;
  return -1;
}

// Sets the modification time and mode through an open descriptor (file or folder).
Status ApplyMeta(int fd, const CItemMeta& meta, bool dir, const std::string& path) {
  if (meta.mtimeDefined) {
    struct timespec ts[2];
    ts[0].tv_sec = 0;
    ts[0].tv_nsec = UTIME_OMIT;
    ts[1] = ToTimespec(meta.mtime);
    if (futimens(fd, ts) != 0) return DestinationError("setting the time of", path, errno);
  }
  int mode = ModeFor(meta, dir);
  if (mode >= 0 && fchmod(fd, mode_t(dir ? (mode | 0700) : mode)) != 0) return DestinationError("setting the mode of", path, errno);
  return Status::Ok();
}

class CPosixOutFile : public IOutFile {
 public:
  // dirFd: the verified parent folder, owned; name: the file's name in it.
  CPosixOutFile(int fd, int dirFd, std::string name, std::string path)
      : fd_(fd), dirFd_(dirFd), name_(std::move(name)), path_(std::move(path)) {}
  ~CPosixOutFile() override {
    if (fd_ >= 0) Remove();
    close(dirFd_);
  }
  Status Write(const uint8_t* data, size_t size) override {
    while (size > 0) {
      ssize_t n = write(fd_, data, size);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return DestinationError("writing", path_, errno);
      if (n == 0) return DestinationError("writing", path_, ENOSPC);
      data += n;
      size -= size_t(n);
    }
    return Status::Ok();
  }
  Status Finish(const CItemMeta& meta) override {
    Status st = ApplyMeta(fd_, meta, false, path_);
    if (!st.ok()) {
      Remove();
      return st;
    }
    int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) {
      st = DestinationError("closing", path_, errno);
      unlinkat(dirFd_, name_.c_str(), 0);
    }
    return st;
  }

 private:
  // Removes the file's name, as long as it still names this file.
  void Remove() {
    struct stat mine, named;
    if (fstat(fd_, &mine) == 0 && fstatat(dirFd_, name_.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        mine.st_dev == named.st_dev && mine.st_ino == named.st_ino)
      unlinkat(dirFd_, name_.c_str(), 0);
    close(fd_);
    fd_ = -1;
  }

  int fd_;
  int dirFd_;
  std::string name_;
  std::string path_;
};

class CPosixFileSystem : public IFileSystem {
 public:
  CPosixFileSystem(std::string root, int rootFd, CreatedFn onCreated)
      : root_(std::move(root)), rootFd_(rootFd), onCreated_(std::move(onCreated)) {}
  ~CPosixFileSystem() override { close(rootFd_); }

  Status CreateDirectories(const std::string& rel) override {
    int fd = -1;
    VX7Z_TRY(OpenFolder(rel, true, fd));
    close(fd);
    return Status::Ok();
  }

  Status CreateOutFile(const std::string& rel, std::unique_ptr<IOutFile>& file) override {
    const std::string path = FullPath(rel);
    const std::string name = rel.substr(rel.rfind('/') == std::string::npos ? 0 : rel.rfind('/') + 1);
    int dir = -1;
    VX7Z_TRY(OpenFolder(ParentOfCleanPath(rel), false, dir));
    Status st = OpenFileIn(dir, name, path, file);
    if (!st.ok()) close(dir);
    return st;
  }

  Status SetDirectoryMeta(const std::string& rel, const CItemMeta& meta) override {
    int fd = -1;
    VX7Z_TRY(OpenFolder(rel, false, fd));
    Status st = ApplyMeta(fd, meta, true, FullPath(rel));
    close(fd);
    return st;
  }

  std::string FullPath(const std::string& rel) const override { return rel.empty() ? root_ : root_ + "/" + rel; }

 private:
  void Report(CreatedKind kind, const std::string& path) {
    if (!onCreated_) return;
    std::lock_guard<std::mutex> lock(reportMutex_);
    onCreated_(kind, path);
  }

  // Opens the folder `rel` below the root, component by component, never following a link;
  // with `create`, missing folders are made (and reported). fd is the caller's to close.
  Status OpenFolder(const std::string& rel, bool create, int& fd) {
    fd = fcntl(rootFd_, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return DestinationError("opening the folder", root_, errno);
    size_t start = 0;
    while (start < rel.size()) {
      size_t end = rel.find('/', start);
      if (end == std::string::npos) end = rel.size();
      const std::string name = rel.substr(start, end - start);
      const std::string path = FullPath(rel.substr(0, end));
      start = end + 1;
      // Reported before it is made; one another program made in between is used as it is.
      if (create && NothingAt(fd, name.c_str())) {
        Report(CreatedKind::folder, path);
        if (mkdirat(fd, name.c_str(), 0777) != 0) {
          const int err = errno;
          Report(CreatedKind::notCreated, path);
          if (err != EEXIST) {
            close(fd);
            return DestinationError("creating the folder", path, err);
          }
        }
      }
      int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      int err = errno;
      close(fd);
      fd = next;
      if (fd >= 0) continue;
      if (err == ELOOP || err == ENOTDIR)
        return Status::WriteFailed("\"" + path + "\" exists and is not a plain folder").WithPath(path);
      return DestinationError("opening the folder", path, err);
    }
    return Status::Ok();
  }

  // Creates `name` in the verified folder dir (taking dir over on success), or replaces what
  // is there: a plain file with no other name is truncated, anything else is removed first.
  // A new file is reported before it is made; when another program makes it in between, the
  // report is taken back and the entry fails: what was announced as ours is never replaced.
  Status OpenFileIn(int dir, const std::string& name, const std::string& path, std::unique_ptr<IOutFile>& file) {
    const int kCreate = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int fd = -1;
    struct stat st;
    if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) return DestinationError("creating", path, errno);
      Report(CreatedKind::file, path);
      fd = openat(dir, name.c_str(), kCreate, 0666);
      if (fd < 0) {
        const int err = errno;
        Report(CreatedKind::notCreated, path);
        if (err == EEXIST)
          return Status::WriteFailed("\"" + path + "\" was made by another program while it was being created: left as it is")
              .WithPath(path)
              .WithSystemError(uint32_t(err));
        return DestinationError("creating", path, err);
      }
    } else {
      // O_NONBLOCK: a FIFO planted here must not block the open.
      fd = openat(dir, name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
      const bool plain = fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1;
      if (plain) {
        Report(CreatedKind::replacedFile, path);
        if (ftruncate(fd, 0) != 0) {
          Status failed = DestinationError("truncating", path, errno);
          close(fd);
          return failed;
        }
      } else {
        // A link, a file with other names, a read-only or busy file, a device: its name is
        // removed (nothing it points to changes) and a new file made.
        if (fd >= 0) close(fd);
        if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode))
          return Status::WriteFailed("\"" + path + "\" exists and is a folder").WithPath(path);
        Report(CreatedKind::replacedFile, path);
        if (unlinkat(dir, name.c_str(), 0) != 0 && errno != ENOENT) return DestinationError("replacing", path, errno);
        fd = openat(dir, name.c_str(), kCreate, 0666);
        if (fd < 0) return DestinationError("creating", path, errno);
      }
    }
    file.reset(new CPosixOutFile(fd, dir, name, path));
    return Status::Ok();
  }

  std::string root_;
  int rootFd_;  // the destination, opened once: later changes to its path do not move us
  CreatedFn onCreated_;
  std::mutex reportMutex_;
};

}  // namespace

Status OpenArchiveFile(const std::string& path, std::unique_ptr<IInFile>& file) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return ArchiveError("opening the archive", path, errno);
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return Status::Unreadable("\"" + path + "\" is not a readable file").WithPath(path);
  }
  file.reset(new CPosixInFile(fd, uint64_t(st.st_size), path));
  return Status::Ok();
}

Status OpenDestination(const std::string& dir, std::unique_ptr<IFileSystem>& fs, CreatedFn onCreated) {
  if (dir.empty()) return Status::BadArgument("empty destination folder");
  std::string root = dir;
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  // Create the destination and its parents when missing.
  for (size_t at = 1; at <= root.size(); ++at) {
    if (at != root.size() && root[at] != '/') continue;
    const std::string part = root.substr(0, at);
    if (!NothingAt(AT_FDCWD, part.c_str())) continue;
    if (onCreated) onCreated(CreatedKind::folder, part);
    if (mkdir(part.c_str(), 0777) != 0) {
      const int err = errno;
      if (onCreated) onCreated(CreatedKind::notCreated, part);
      if (err != EEXIST) return DestinationError("creating the folder", part, err);
    }
  }
  int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOTDIR) return Status::WriteFailed("\"" + root + "\" is not a folder").WithPath(root);
    return DestinationError("opening the folder", root, errno);
  }
  fs.reset(new CPosixFileSystem(root, fd, std::move(onCreated)));
  return Status::Ok();
}

}  // namespace vx7z
