#include "simhost/crc32.h"

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace {

std::uint32_t ZlibCrc(std::string_view bytes) {
  return static_cast<std::uint32_t>(
      crc32_z(0, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
}

std::string RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random());
  return bytes;
}

// Every length round the folding's steps (a lane of 16, four lanes of 64, the loop past them),
// from every start within a lane, so that no step and no tail is left unchecked.
TEST(Crc32, AgreesWithZlibForEveryLengthAndStart) {
  const std::string bytes = RandomBytes(600, 1);
  for (std::size_t start = 0; start < 16; ++start) {
    for (std::size_t size = 0; start + size <= 560; ++size) {
      const std::string_view part(bytes.data() + start, size);
      ASSERT_EQ(simhost::Crc32(part), ZlibCrc(part)) << start << " " << size;
    }
  }
}

TEST(Crc32, AgreesWithZlibForLargeAndUniformBytes) {
  const std::string cases[] = {RandomBytes(1 << 20, 2), std::string(4099, '\0'),
                               std::string(4099, '\xff'), std::string(64, 'a')};
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(bytes.size());
    EXPECT_EQ(simhost::Crc32(bytes), ZlibCrc(bytes));
  }
  EXPECT_EQ(simhost::Crc32({}), 0u);
}

}  // namespace
