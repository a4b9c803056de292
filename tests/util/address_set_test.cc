#include "util/address_set.h"

#include <random>
#include <set>

#include <gtest/gtest.h>

namespace TALVOR::KIVAN::DB::detail {
namespace {

// Around each size, the held addresses keep changing among many, so that runs form anywhere, also
// across the end of the table, and erases shift entries of every kind of run.
TEST(AddressSet, AnswersAsAnOrderedSetThroughRandomInsertsAndErases) {
  static char block[1 << 16];
  for (std::size_t around : {8, 30, 300}) {
    SCOPED_TRACE(around);
    YrAddressSet set;
    std::set<const void*> model;
    std::mt19937 random(7);
    for (int step = 0; step < 20000; ++step) {
      if (model.size() < around || random() % 2) {
        const void* address = block + 16 * (random() % 4096);
        ASSERT_EQ(set.Insert(address), model.insert(address).second);
      } else {
        const void* address = *std::next(model.begin(), random() % model.size());
        ASSERT_TRUE(set.Erase(address));
        model.erase(address);
        ASSERT_FALSE(set.Contains(address));
      }
      ASSERT_EQ(set.Size(), model.size());
      if (step % 16 == 0) {
        for (const void* held : model) ASSERT_TRUE(set.Contains(held));
      }
    }
    std::set<const void*> visited;
    set.ForEach([&](const void* address) { visited.insert(address); });
    EXPECT_EQ(visited, model);
  }
}

// Objects packed densely, as a slab lays them out, over a stretch of addresses far larger than the
// table: their home slots wrap around the table many times over.
TEST(AddressSet, HoldsDenselyPackedAddressesThroughHalfTheirErases) {
  static char block[48 * 40000];
  YrAddressSet set;
  for (std::size_t i = 0; i < 40000; ++i) ASSERT_TRUE(set.Insert(block + 48 * i));
  for (std::size_t i = 0; i < 40000; i += 2) ASSERT_TRUE(set.Erase(block + 48 * i));
  EXPECT_EQ(set.Size(), 20000u);
  for (std::size_t i = 0; i < 40000; ++i) ASSERT_EQ(set.Contains(block + 48 * i), i % 2 == 1);
}

TEST(AddressSet, RefusesNullAndAnAddressItHoldsAlready) {
  YrAddressSet set;
  int object = 0;
  EXPECT_FALSE(set.Insert(nullptr));
  EXPECT_TRUE(set.Insert(&object));
  EXPECT_FALSE(set.Insert(&object));
  EXPECT_FALSE(set.Erase(nullptr));
  EXPECT_TRUE(set.Erase(&object));
  EXPECT_FALSE(set.Erase(&object));
  EXPECT_EQ(set.Size(), 0u);
}

}  // namespace
}  // namespace TALVOR::KIVAN::DB::detail
