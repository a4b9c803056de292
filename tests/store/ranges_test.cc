#include "store/ranges.h"

#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "store/group.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

// The bounds lie at 4 GiB, beyond what a test can allocate: their arithmetic is tested here, on
// the numbers alone.
TEST(Growth, StopsAtTheLargestCountOfItsKindWithoutWrappingAround) {
  constexpr std::uint64_t kHuge = std::numeric_limits<std::uint64_t>::max();
  const struct {
    std::uint64_t size, more, max;
    bool fits;
  } cases[] = {
      {0, kMaxGroupSize, kMaxGroupSize, true},
      {kMaxGroupSize - 1, 1, kMaxGroupSize, true},
      {kMaxGroupSize, 0, kMaxGroupSize, true},
      {kMaxGroupSize, 1, kMaxGroupSize, false},  // The count would be YrGroup::kInvalidSize.
      {0, kMaxGroupSize + 1, kMaxGroupSize, false},
      {0, kMaxDataSize, kMaxDataSize, true},
      {1, kMaxDataSize, kMaxDataSize, false},
      {0x80000000, 0x80000000, kMaxDataSize, false},  // A 32-bit sum would be 0.
      {2, kHuge, kMaxDataSize, false},                // A 64-bit sum would be 1.
      {kMaxDataSize + 1, 0, kMaxDataSize, false},     // Too large already.
      {kHuge, 0, kMaxDataSize, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " + " + std::to_string(c.more));
    EXPECT_EQ(FitsAfterGrowth(c.size, c.more, c.max), c.fits);
  }
  EXPECT_EQ(kMaxGroupSize + 1, YrGroup::kInvalidSize);
}

}  // namespace
}  // namespace TALVOR::KIVAN::DB::detail
