// libFuzzer's entry for the part reader.

#include <cstddef>
#include <cstdint>

#include "fuzz/part_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return TALVOR::KIVAN::DB::detail::ReadPartFuzzInput(data, size);
}
