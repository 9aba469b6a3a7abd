// Result of every operation of the 7z library: a failure kind, a reason text, and for failures
// that concern one file or folder its path and the system's error code.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace vx7z {

enum class Result {
  ok,
  corrupt,            // the archive contradicts itself or is truncated; CRC mismatches too
  unsupported,        // a valid archive that uses a method or feature we do not decode
  encrypted,          // the archive or one of its folders is encrypted
  memoryLimit,        // decoding would need more memory than the budget allows, or an allocation failed
  archiveUnreadable,  // the archive is missing, or cannot be opened or read
  accessDenied,       // the destination may not be created or written
  sharingViolation,   // a file to be replaced is in use
  diskFull,           // the destination's volume or quota is full
  writeFailed,        // any other failure to create or write in the destination
  cancelled,          // the caller asked to stop (or the extraction stopped after a failure elsewhere)
  badArgument,        // the caller passed something unusable (empty path, null pointer)
  internal,           // a fault of the library itself: a thread that would not start, ...
};

const char* ResultName(Result r);

class Status {
 public:
  Status() = default;
  Status(Result r, std::string reason) : result_(r), reason_(std::move(reason)) {}

  static Status Ok() { return Status(); }
  static Status Corrupt(std::string why) { return Status(Result::corrupt, std::move(why)); }
  static Status Unsupported(std::string why) { return Status(Result::unsupported, std::move(why)); }
  static Status Encrypted(std::string why) { return Status(Result::encrypted, std::move(why)); }
  static Status MemoryLimit(std::string why) { return Status(Result::memoryLimit, std::move(why)); }
  static Status Unreadable(std::string why) { return Status(Result::archiveUnreadable, std::move(why)); }
  static Status WriteFailed(std::string why) { return Status(Result::writeFailed, std::move(why)); }
  static Status Cancelled() { return Status(Result::cancelled, "cancelled"); }
  static Status BadArgument(std::string why) { return Status(Result::badArgument, std::move(why)); }
  static Status Internal(std::string why) { return Status(Result::internal, std::move(why)); }

  bool ok() const { return result_ == Result::ok; }
  Result result() const { return result_; }
  const std::string& reason() const { return reason_; }
  // The file or folder concerned (UTF-8, full path when writing); empty when none is.
  const std::string& path() const { return path_; }
  // errno or the Windows error code behind an I/O failure; 0 otherwise.
  uint32_t systemError() const { return systemError_; }
  // Names the file concerned, unless a path is already known.
  Status& WithPath(const std::string& path) {
    if (!ok() && path_.empty()) path_ = path;
    return *this;
  }
  Status& WithSystemError(uint32_t code) {
    systemError_ = code;
    return *this;
  }
  // "corrupt archive: reason" for messages.
  std::string Describe() const;

 private:
  Result result_ = Result::ok;
  std::string reason_;
  std::string path_;
  uint32_t systemError_ = 0;
};

}  // namespace vx7z

// Propagates a failed Status to the caller.
#define VX7Z_TRY(expr)                    \
  do {                                    \
    ::vx7z::Status vx7zStatus_ = (expr);  \
    if (!vx7zStatus_.ok()) return vx7zStatus_; \
  } while (0)
