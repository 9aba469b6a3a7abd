// The destination as the extractor sees it: relative, already cleaned paths with '/'.
// The Windows and POSIX layers implement it; nothing here knows the platform.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Status.h"

namespace vx7z {

struct CItemMeta {
  bool mtimeDefined = false;
  uint64_t mtime = 0;  // FILETIME
  bool attribDefined = false;
  uint32_t attrib = 0;  // Windows attributes, POSIX mode in the high half with 0x8000
};

// What a report of the destination is about.
enum class CreatedKind {
  folder,        // a folder that did not exist before
  file,          // a file that did not exist before
  replacedFile,  // a file (or a link) that existed and is about to be overwritten
  notCreated,    // the folder or file of the previous report was not made after all: not ours
};

// Receives the full path (UTF-8) of every folder and file before it is created (it does not
// exist yet at the call), and of every file about to be replaced while it still holds its old
// bytes. When the creation then fails, or another program made the path in between, a second
// call with notCreated takes the report back. Called from the extraction's threads, one call
// at a time.
using CreatedFn = std::function<void(CreatedKind kind, const std::string& fullPath)>;

class IOutFile {
 public:
  // A file destroyed without a successful Finish is removed: a damaged or incomplete file is
  // never left looking complete.
  virtual ~IOutFile() = default;
  virtual Status Write(const uint8_t* data, size_t size) = 0;
  // The data is complete and its CRC matched: sets time and attributes and closes. A file that
  // cannot be finished is removed.
  virtual Status Finish(const CItemMeta& meta) = 0;
};

// Called from several threads at once (the lanes, and the writers that finish and drop files).
class IFileSystem {
 public:
  virtual ~IFileSystem() = default;
  // Creates the folder and its parents below the destination. Every folder on the way must be
  // a plain folder: links and junctions are refused, never followed.
  virtual Status CreateDirectories(const std::string& relPath) = 0;
  // Creates a file whose parent folder exists, or replaces what is there. A link, or a file
  // with other names (hard links), is removed and a new file made in its place, so that a
  // write never reaches anything outside the destination.
  virtual Status CreateOutFile(const std::string& relPath, std::unique_ptr<IOutFile>& file) = 0;
  virtual Status SetDirectoryMeta(const std::string& relPath, const CItemMeta& meta) = 0;
  // The full path of an entry (UTF-8), for reports.
  virtual std::string FullPath(const std::string& relPath) const = 0;
};

}  // namespace vx7z
