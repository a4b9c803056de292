// A pair of actions around a scope: the first runs at once, the second when the scope ends,
// whichever way it ends.

#pragma once

#include <utility>

namespace TALVOR::KIVAN::DB::detail {

template <typename Exit>
class [[nodiscard]] YrScopeGuard {
 public:
  template <typename Enter>
  YrScopeGuard(Enter enter, Exit exit) : exit_(std::move(exit)) {
    enter();
  }
  YrScopeGuard(const YrScopeGuard&) = delete;
  YrScopeGuard& operator=(const YrScopeGuard&) = delete;
  ~YrScopeGuard() { exit_(); }

 private:
  Exit exit_;
};

}  // namespace TALVOR::KIVAN::DB::detail
