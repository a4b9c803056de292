#include "util/index_buffer.h"

#include <vector>

#include <gtest/gtest.h>

namespace TALVOR::KIVAN::DB::detail {
namespace {

std::vector<int> Filled(int count) {
  YrIndexBuffer buffer;
  for (int i = 0; i < count; ++i) buffer.push_back(i * 3 - 1);
  EXPECT_EQ(buffer.size(), static_cast<std::size_t>(count));
  return std::vector<int>(buffer.begin(), buffer.end());
}

// Across the point where the indices leave their place: none lost, none moved.
TEST(IndexBuffer, KeepsEveryIndexInOrderWhereverItKeepsThem) {
  for (int count : {0, 1, 8, 9, 40}) {
    SCOPED_TRACE(count);
    std::vector<int> expected;
    for (int i = 0; i < count; ++i) expected.push_back(i * 3 - 1);
    EXPECT_EQ(Filled(count), expected);
  }
}

}  // namespace
}  // namespace TALVOR::KIVAN::DB::detail
