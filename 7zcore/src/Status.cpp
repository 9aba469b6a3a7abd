/*
 * Turns a Result or a Status into message text: ResultName names each failure kind, and Describe
 * joins that name with the reason and the path.
 */
#include "Status.h"

namespace vx7z {

const char* ResultName(Result r) {
  switch (r) {
    case Result::ok: return "ok";
    case Result::corrupt: return "corrupt archive";
    case Result::unsupported: return "unsupported";
    case Result::encrypted: return "encrypted";
    case Result::memoryLimit: return "over the memory limit";
    case Result::archiveUnreadable: return "archive unreadable";
    case Result::accessDenied: return "access denied";
    case Result::sharingViolation: return "file in use";
    case Result::diskFull: return "disk full";
    case Result::writeFailed: return "write failed";
    case Result::cancelled: return "cancelled";
    case Result::badArgument: return "bad argument";
    case Result::internal: return "internal error";
  }
  // Reached only for a value outside the enumerators, such as one cast from an integer.
  return "unknown";
}

std::string Status::Describe() const {
  if (ok()) return "ok";
  std::string s = std::string(ResultName(result_)) + ": " + reason_;
  // The path is added only when the reason does not already contain it, so it never shows twice.
  if (!path_.empty() && reason_.find(path_) == std::string::npos) s += " (" + path_ + ")";
  return s;
}

}  // namespace vx7z
