// A destination in memory for the fuzzer. Every path the extractor hands it must stay inside
// the destination: relative, no "." or ".." step, no empty step, no root, no drive, no stream
// name, nothing Windows would trim or read as a device. A breach stops the fuzzer on the spot.
// Lanes and writer threads call it at once, as they do a real destination.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "FileSystem.h"

namespace vx7zfuzz {

inline void Breach() { __builtin_trap(); }

inline void CheckPath(const std::string& rel) {
  if (rel.empty() || rel.front() == '/' || rel.back() == '/') Breach();
  size_t start = 0;
  while (start <= rel.size()) {
    size_t end = rel.find('/', start);
    if (end == std::string::npos) end = rel.size();
    const std::string part = rel.substr(start, end - start);
    if (part.empty() || part == "." || part == ".." || part.back() == '.' || part.back() == ' ') Breach();
    for (unsigned char c : part)
      if (c < 0x20 || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|') Breach();
    start = end + 1;
  }
}

class CMemoryFileSystem : public vx7z::IFileSystem {
 public:
  vx7z::Status CreateDirectories(const std::string& rel) override {
    if (rel.empty()) return vx7z::Status::Ok();
    CheckPath(rel);
    std::lock_guard<std::mutex> lock(mutex_);
    for (size_t at = rel.find('/'); at != std::string::npos; at = rel.find('/', at + 1)) folders_.insert(rel.substr(0, at));
    folders_.insert(rel);
    return vx7z::Status::Ok();
  }
  vx7z::Status CreateOutFile(const std::string& rel, std::unique_ptr<vx7z::IOutFile>& file) override {
    CheckPath(rel);
    std::lock_guard<std::mutex> lock(mutex_);
    const size_t slash = rel.rfind('/');
    if (slash != std::string::npos && !folders_.count(rel.substr(0, slash))) Breach();  // parents come first
    if (folders_.count(rel)) return vx7z::Status::WriteFailed("a folder has this name");
    files_[rel] = 0;
    file.reset(new File(*this, rel));
    return vx7z::Status::Ok();
  }
  vx7z::Status SetDirectoryMeta(const std::string& rel, const vx7z::CItemMeta&) override {
    CheckPath(rel);
    std::lock_guard<std::mutex> lock(mutex_);
    if (!folders_.count(rel)) Breach();
    return vx7z::Status::Ok();
  }
  std::string FullPath(const std::string& rel) const override { return "memory:/" + rel; }

 private:
  class File : public vx7z::IOutFile {
   public:
    File(CMemoryFileSystem& fs, std::string rel) : fs_(fs), rel_(std::move(rel)) {}
    ~File() override {
      std::lock_guard<std::mutex> lock(fs_.mutex_);
      if (!finished_) fs_.files_.erase(rel_);  // unfinished files are removed
    }
    vx7z::Status Write(const uint8_t*, size_t size) override {
      if (finished_) Breach();
      std::lock_guard<std::mutex> lock(fs_.mutex_);
      fs_.files_[rel_] += size;
      return vx7z::Status::Ok();
    }
    vx7z::Status Finish(const vx7z::CItemMeta&) override {
      if (finished_) Breach();
      finished_ = true;
      return vx7z::Status::Ok();
    }

   private:
    CMemoryFileSystem& fs_;
    std::string rel_;
    bool finished_ = false;
  };

  std::mutex mutex_;
  std::set<std::string> folders_;
  std::map<std::string, uint64_t> files_;  // bytes written to each file
};

}  // namespace vx7zfuzz
