// Text and path conversions of the Windows layer, and its wide-path entry points.
#pragma once

#include <memory>
#include <string>

#include "../ByteSource.h"
#include "../FileSystem.h"

namespace vx7z {

// Lossless both ways, unpaired surrogates included (see Utf16.h).
std::wstring Utf8ToWide(const std::string& s);
std::string WideToUtf8(const std::wstring& w);
// Full path with the \\?\ prefix for drive and UNC paths.
std::wstring LongPathOf(const std::wstring& path);
// The path as users write it: a long path without its \\?\ prefix.
std::wstring DisplayPathOf(const std::wstring& longPath);

Status OpenArchiveFileW(const std::wstring& path, std::unique_ptr<IInFile>& file);
Status OpenDestinationW(const std::wstring& dir, std::unique_ptr<IFileSystem>& fs, CreatedFn onCreated = {});

}  // namespace vx7z
