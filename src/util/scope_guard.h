// A pair of actions around a scope: the first runs at once, the second when the scope ends,
// whichever way it ends.

#pragma once

#include <utility>

namespace TALVOR::KIVAN::DB::detail {

// When the first action throws, the second still runs, before the exception goes on: the first
// may have done half of its work (set a flag, then failed to tell somebody).
template <typename Exit>
class [[nodiscard]] YrScopeGuard {
 public:
  template <typename Enter>
  YrScopeGuard(Enter enter, Exit exit) : exit_(std::move(exit)) {
    try {
      enter();
    } catch (...) {
      exit_();
      throw;
    }
  }
  YrScopeGuard(const YrScopeGuard&) = delete;
  YrScopeGuard& operator=(const YrScopeGuard&) = delete;
  ~YrScopeGuard() { exit_(); }

 private:
  Exit exit_;
};

}  // namespace TALVOR::KIVAN::DB::detail
