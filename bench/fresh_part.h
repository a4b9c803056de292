// What every benchmark of a part starts from: the library's process-wide objects made anew, and the
// simulated host with one new, empty part in which the library has started.

#pragma once

#include "simhost/control.h"
#include "util/process_wide.h"
#include "yrdb/init.h"

namespace yrdb_bench {

// YrDbBaseInit's result.
inline int StartInFreshPart() {
  TALVOR::KIVAN::DB::detail::DestroyProcessWideObjects();
  simhost::Reset();
  simhost::NewPart();
  return TALVOR::KIVAN::DB::YrDbBaseInit();
}

}  // namespace yrdb_bench
