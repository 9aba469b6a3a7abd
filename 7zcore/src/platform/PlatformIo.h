// The platform layer: opening the archive file and the destination folder.
// POSIX and Windows each implement these; paths are UTF-8.
#pragma once

#include <memory>
#include <string>

#include "../ByteSource.h"
#include "../FileSystem.h"

namespace vx7z {

Status OpenArchiveFile(const std::string& path, std::unique_ptr<IInFile>& file);
// The destination folder itself is created with its missing parents, each reported to
// onCreated (which may be empty), as is everything the file system creates later.
Status OpenDestination(const std::string& dir, std::unique_ptr<IFileSystem>& fs, CreatedFn onCreated = {});

}  // namespace vx7z
