/*
 * Reading for the input abstractions. An in-memory archive is read by range-checked copy. A packed
 * stream is pulled from the archive file in bounded pieces. A wrapper holds a decoder's output to
 * its declared size.
 */
#include "ByteSource.h"

#include <algorithm>
#include <cstring>

namespace vx7z {

Status CMemoryInFile::ReadAt(uint64_t offset, void* buffer, size_t size) {
  // The offset is tested before the size against what is left, so offset + size is never formed
  // and cannot overflow.
  if (offset > size_ || size > size_ - offset) return Status::Corrupt("read past the end of the archive");
  if (size) std::memcpy(buffer, data_ + offset, size);
  return Status::Ok();
}

Status CPackSource::Read(uint8_t* buffer, size_t capacity, size_t& got) {
  got = 0;
  uint64_t n = std::min<uint64_t>(remaining_, std::min(capacity, maxPiece_));
  if (n == 0) return Status::Ok();
  VX7Z_TRY(file_.ReadAt(offset_, buffer, static_cast<size_t>(n)));
  offset_ += n;
  remaining_ -= n;
  got = static_cast<size_t>(n);
  return Status::Ok();
}

Status CDeclaredSizeSource::Read(uint8_t* buffer, size_t capacity, size_t& got) {
  got = 0;
  if (left_ == 0 || capacity == 0) return Status::Ok();
  const size_t want = static_cast<size_t>(std::min<uint64_t>(left_, capacity));
  VX7Z_TRY(inner_.Read(buffer, want, got));
  // Getting nothing back means the inner stream ended early; left_ drops to 0 so every later call
  // returns nothing.
  left_ = got ? left_ - got : 0;
  if (left_ == 0 && got) {
    uint8_t extra = 0;
    size_t n = 0;
    VX7Z_TRY(inner_.Read(&extra, 1, n));
    if (n != 0) return Status::Corrupt(std::string(method_) + " stream goes on past its declared size");
  }
  return Status::Ok();
}

}  // namespace vx7z
