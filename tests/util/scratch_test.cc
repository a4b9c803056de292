/*
 * Shows that a scratch object lends out a vector whose storage outlives the borrower, while
 * borrowers alive together get separate ones.
 */
#include "util/scratch.h"

#include <vector>

#include <gtest/gtest.h>

namespace TALVOR::KIVAN::DB::detail {
namespace {

TEST(Scratch, StartsEmptyAndKeepsItsRoomForTheNextBorrower) {
  const int* room = nullptr;
  {
    YrScratch<std::vector<int>> items;
    items->assign(100, 1);
    room = items->data();
  }
  // The first borrower is gone by now; equal data pointers mean that its storage was lent again.
  YrScratch<std::vector<int>> again;
  EXPECT_TRUE(again->empty());
  EXPECT_GE(again->capacity(), 100u);
  EXPECT_EQ(again->data(), room);
}

TEST(Scratch, GivesANestedBorrowerARoomOfItsOwn) {
  YrScratch<std::vector<int>> outer;
  outer->assign(10, 1);
  {
    YrScratch<std::vector<int>> inner;
    EXPECT_TRUE(inner->empty());
    inner->assign(5, 2);
    EXPECT_NE(inner->data(), outer->data());
  }
  EXPECT_EQ(*outer, std::vector<int>(10, 1));
}

}  // namespace
}  // namespace TALVOR::KIVAN::DB::detail
