// libFuzzer's entry for the solver preference reader.

#include <cstddef>
#include <cstdint>

#include "fuzz/solver_prefs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return TALVOR::KIVAN::DB::detail::ReadSolverPrefsFuzzInput(data, size);
}
