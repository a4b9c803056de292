// libFuzzer's entry for the baseline parser.

#include <cstddef>
#include <cstdint>

#include "fuzz/baseline.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return TALVOR::KIVAN::DB::detail::CompareBaselineFuzzInput(data, size);
}
