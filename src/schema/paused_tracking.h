// Switching a block's change tracking off for a scope. The block is changed in place, and nothing
// enters its change record, so the changes do not pass for a user's.

#pragma once

#include "store/change_state.h"
#include "util/scope_guard.h"

namespace TALVOR::KIVAN::DB::detail {

// Hold the result for the scope: when it ends, however it ends, the flag is back as it was.
inline auto PauseTracking(YrChangeState& state) {
  const bool was_enabled = state.IsEnabled();
  return YrScopeGuard([&state] { state.SetEnabled(false); },
                      [&state, was_enabled] { state.SetEnabled(was_enabled); });
}

}  // namespace TALVOR::KIVAN::DB::detail
