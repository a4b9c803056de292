/*
 * Checks that validity, equality and order of handles depend on the signed index and on no other
 * member.
 */
#include "yrdb/handle.h"

#include <climits>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace TALVOR::KIVAN::DB {
namespace {

using ::testing::FieldsAre;

TEST(Handle, GoesByTheSignedIndexAlone) {
  const struct {
    int index;
    bool valid;
  } ascending[] = {{INT_MIN, true}, {-2, true}, {-1, false},
                   {0, false},      {1, true},  {INT_MAX, true}};

  for (const auto& a : ascending) {
    SCOPED_TRACE(a.index);
    // The 3 and 7 differ from the -1 that YrIdxToHandle fills in, so a comparison that looked at
    // them would fail.
    const YrHandle from_a_field = {a.index, -1, 3, 7};
    EXPECT_EQ(YrIsHandleValid(from_a_field), a.valid);
    EXPECT_EQ(YrHandleToIdx(from_a_field), a.index);
    EXPECT_THAT(YrIdxToHandle(a.index), FieldsAre(a.index, -1, -1, -1));
    for (const auto& b : ascending) {
      // The table is sorted by index, so the addresses of its rows give the expected answers.
      EXPECT_EQ(YrHandleEqual(from_a_field, YrIdxToHandle(b.index)), &a == &b);
      EXPECT_EQ(YrHandleLess(from_a_field, YrIdxToHandle(b.index)), &a < &b);
    }
  }
  EXPECT_THAT(YrInValidHandle(), FieldsAre(-1, -1, -1, -1));
}

}  // namespace
}  // namespace TALVOR::KIVAN::DB
