// The solver preference reader's fuzz entry: an input is the stored bytes of a preference field.
// The fuzzer and the replay test of the kept inputs share it.

#pragma once

#include <cstddef>
#include <cstdint>

namespace TALVOR::KIVAN::DB::detail {

// Parses the input as a stored preference. A text that parses must write and parse back to the
// same type and format; anything else aborts, as does every fault that the sanitizers see.
// Always 0.
int ReadSolverPrefsFuzzInput(const std::uint8_t* data, std::size_t size);

}  // namespace TALVOR::KIVAN::DB::detail
