// The checksum of a part file: zlib's CRC-32, computed sixteen bytes at a step with carry-less
// multiplication where the processor has it, since a part is checked whole at every read.

#pragma once

#include <cstdint>
#include <string_view>

namespace simhost {

// The same as zlib's crc32_z(0, bytes), for any bytes on any processor.
std::uint32_t Crc32(std::string_view bytes);

}  // namespace simhost
