/*
 * Allocates a zero-filled block. On Linux, when large-page advice is available, a block of at
 * least one large page gets one extra large page, so its start can be rounded up to a 2 MiB
 * boundary and advised to use large pages. Otherwise the block is used as calloc returns it.
 */
#include "LargeBlock.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace vx7z {
namespace {

#if defined(__linux__) && defined(MADV_HUGEPAGE)
constexpr size_t kLargePage = size_t(2) << 20;
#else
constexpr size_t kLargePage = 0;
#endif

}  // namespace

bool CLargeBlock::Allocate(size_t size) {
  memory_.reset();
  data_ = nullptr;
  // Blocks under a large page gain nothing; larger ones get whole large pages from a boundary.
  size_t rounded = size, slack = 0;
  // Example: 5 MiB rounds up to 6 MiB, plus 2 MiB of slack for the alignment, so calloc is asked
  // for 8 MiB.
  if (kLargePage != 0 && size >= kLargePage) {
    rounded = (size + kLargePage - 1) & ~(kLargePage - 1);
    slack = kLargePage;
    // A wrap-around in the rounding or in the added slack shows up as a sum below size.
    if (rounded + slack < size) return false;
  }
  memory_.reset(static_cast<uint8_t*>(std::calloc(rounded + slack, 1)));
  if (!memory_) return false;
  data_ = memory_.get();
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (slack != 0) {
    const uintptr_t start = (reinterpret_cast<uintptr_t>(data_) + kLargePage - 1) & ~uintptr_t(kLargePage - 1);
    data_ = reinterpret_cast<uint8_t*>(start);
    madvise(data_, rounded, MADV_HUGEPAGE);
  }
#endif
  return true;
}

}  // namespace vx7z
