// Stops every thread of one extraction: the caller's cancel request, or a failure on another
// lane. Each thread asks between pieces of work (kStopCheckBytes of decoded data at most), so
// all of them end within a piece's decoding time of the request, even in the slowest decoder.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>

namespace vx7z {

// The most a thread decodes between two questions to the stop signal.
constexpr size_t kStopCheckBytes = 64 << 10;

// Returns true when the caller wants the extraction to stop; called from several threads.
using CancelFn = std::function<bool()>;

class CStopSignal {
 public:
  explicit CStopSignal(CancelFn cancel = {}) : cancel_(std::move(cancel)) {}

  // True once stopping was asked for, by the caller or by Stop().
  bool Requested() {
    if (stopped_.load(std::memory_order_relaxed)) return true;
    if (cancel_ && cancel_()) {
      cancelled_.store(true);
      stopped_.store(true);
      return true;
    }
    return false;
  }
  // True when the caller's request (not a failure) stopped the extraction.
  bool Cancelled() const { return cancelled_.load(); }
  // Another thread failed: the others end soon, quietly.
  void Stop() { stopped_.store(true); }

 private:
  CancelFn cancel_;
  std::atomic<bool> stopped_{false};
  std::atomic<bool> cancelled_{false};
};

}  // namespace vx7z
