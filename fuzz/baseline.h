// The baseline parser's fuzz entry: an input is an old and a new schema baseline, split at the
// first NUL byte, compared as a module would compare its baseline files. The fuzzer and the replay
// test of the kept inputs share it.

#pragma once

#include <cstddef>
#include <cstdint>

namespace TALVOR::KIVAN::DB::detail {

// Without a NUL byte the whole input is the new baseline and also the old one. Compares both ways
// and each text with itself. A text that parses in full to some records must be compatible with
// itself laid out differently; anything else aborts, as does every fault that the sanitizers see.
// Always 0.
int CompareBaselineFuzzInput(const std::uint8_t* data, std::size_t size);

}  // namespace TALVOR::KIVAN::DB::detail
