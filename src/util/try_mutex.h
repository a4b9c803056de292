// A lock that can only be tried. Unlike std::mutex it may be tried by the thread that holds it, and
// that re-entry, from a perceiver or from the host's touch, is the case it exists for.

#pragma once

#include <atomic>

namespace TALVOR::KIVAN::DB::detail {

// Works with std::unique_lock and std::try_to_lock.
class YrTryMutex {
 public:
  bool try_lock() { return !held_.exchange(true, std::memory_order_acquire); }
  void unlock() { held_.store(false, std::memory_order_release); }
  // Whether someone holds it now; a look, which takes nothing.
  bool is_held() const { return held_.load(std::memory_order_acquire); }

 private:
  std::atomic<bool> held_{false};
};

}  // namespace TALVOR::KIVAN::DB::detail
