// Memory that a decoder reads all over at random (a PPMd model of some megabytes). With small
// pages most such reads miss the address translation cache, so on Linux the block starts on a
// large page boundary and is advised to get large pages before it is first touched (the
// default policy honours that advice); the room the alignment takes is never touched.
// Elsewhere it is a plain block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace vx7z {

class CLargeBlock {
 public:
  // `size` zeroed bytes (the old block is freed first); false when they cannot be allocated.
  bool Allocate(size_t size);
  uint8_t* Data() const { return data_; }

 private:
  struct FreeDeleter {
    void operator()(uint8_t* p) const { std::free(p); }
  };
  std::unique_ptr<uint8_t, FreeDeleter> memory_;
  uint8_t* data_ = nullptr;  // the block's start inside memory_
};

}  // namespace vx7z
