#include "host/obj_stamp.h"

#include <gtest/gtest.h>

#include <vector>

namespace TALVOR::KIVAN::DB::detail {
namespace {

// Classes come in any order, each again and again: every one keeps the number it got first, and
// the number tells it back.
TEST(ObjStamps, GivesEachClassOneNumberThatTellsItBack) {
  const YrObjStamp a{1, 10, 3}, b{1, 10, 4}, c{2, 10, 3}, d{1, 11, 3};
  const std::vector<YrObjStamp> order = {a, a, b, a, c, b, d, c, a, YrObjStamp{}, d};
  std::vector<std::uint32_t> numbers;
  for (const YrObjStamp& stamp : order) {
    numbers.push_back(YrObjStamps::NumberOf(stamp.module, stamp.type, stamp.version));
    EXPECT_EQ(YrObjStamps::At(numbers.back()), stamp);
  }
  for (std::size_t i = 0; i < order.size(); ++i) {
    for (std::size_t j = 0; j < order.size(); ++j) {
      EXPECT_EQ(numbers[i] == numbers[j], order[i] == order[j]) << i << " " << j;
    }
  }
  EXPECT_EQ(YrObjStamps::NumberOf(kUnknownId, kUnknownId, kUnknownVersion), YrObjStamps::kUnknown);
}

TEST(ObjStamps, AnswersTheUnknownClassForANumberItDidNotGive) {
  EXPECT_EQ(YrObjStamps::At(0xFFFFFFFF), YrObjStamp{});
}

}  // namespace
}  // namespace TALVOR::KIVAN::DB::detail
