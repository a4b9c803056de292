// The boundary that no exception crosses. Every exported function and every host callback that can
// throw, which in practice means allocate, runs its body through CatchAll.

#pragma once

#include <type_traits>

namespace TALVOR::KIVAN::DB::detail {

// The body's result, or `failure` if it throws.
template <typename Body>
std::invoke_result_t<Body> CatchAll(std::invoke_result_t<Body> failure, Body body) noexcept {
  try {
    return body();
  } catch (...) {
    return failure;
  }
}

// For a body without a result: false if it throws.
template <typename Body>
bool RunsToEnd(Body body) noexcept {
  return CatchAll(false, [&] {
    body();
    return true;
  });
}

}  // namespace TALVOR::KIVAN::DB::detail
