// The part reader's fuzz entry: an input is read as a part file, as a user's open would, through
// the simulated host's reader and the blocks' record readers. The fuzzer and the replay test of
// the kept inputs share it.

#pragma once

#include <cstddef>
#include <cstdint>

namespace TALVOR::KIVAN::DB::detail {

// Starts the library with two entity types on its first call. Seals the input's checksums, so that
// damage reaches the records, and reads it. A part that reads must write and read back to the same
// bytes; anything else aborts, as does every fault that the sanitizers see. Always 0.
int ReadPartFuzzInput(const std::uint8_t* data, std::size_t size);

}  // namespace TALVOR::KIVAN::DB::detail
