#include "util/address_set.h"

#include <cstdint>
#include <random>
#include <set>

#include <gtest/gtest.h>

namespace TALVOR::KIVAN::DB::detail {
namespace {

// Around each size, the held addresses keep changing among many, over a few stretches, so that at
// the small sizes a stretch empties and is taken up again.
TEST(AddressSet, AnswersAsAnOrderedSetThroughRandomInsertsAndErases) {
  alignas(16) static char block[1 << 16];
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

// Objects packed densely, as a slab lays them out, over many stretches, each of them left half
// full.
TEST(AddressSet, HoldsDenselyPackedAddressesThroughHalfTheirErases) {
  alignas(8) static char block[48 * 40000];
  YrAddressSet set;
  for (std::size_t i = 0; i < 40000; ++i) ASSERT_TRUE(set.Insert(block + 48 * i));
  for (std::size_t i = 0; i < 40000; i += 2) ASSERT_TRUE(set.Erase(block + 48 * i));
  EXPECT_EQ(set.Size(), 20000u);
  for (std::size_t i = 0; i < 40000; ++i) ASSERT_EQ(set.Contains(block + 48 * i), i % 2 == 1);
}

TEST(AddressSet, RefusesNullAnUnalignedAddressAndOneItHoldsAlready) {
  YrAddressSet set;
  std::uint64_t object = 0;
  EXPECT_FALSE(set.Insert(nullptr));
  EXPECT_FALSE(set.Insert(reinterpret_cast<char*>(&object) + 4));
  EXPECT_TRUE(set.Insert(&object));
  EXPECT_FALSE(set.Insert(&object));
  EXPECT_FALSE(set.Contains(reinterpret_cast<char*>(&object) + 4));
  EXPECT_FALSE(set.Erase(nullptr));
  EXPECT_FALSE(set.Erase(reinterpret_cast<char*>(&object) + 4));
  EXPECT_TRUE(set.Erase(&object));
  EXPECT_FALSE(set.Erase(&object));
  EXPECT_EQ(set.Size(), 0u);
}

// Addresses on both sides of the borders between the stretches that the set keeps bits for, held
// and let go in an order that empties a stretch while it is the one met last, and while it is not.
TEST(AddressSet, KeepsNeighboursAcrossStretchBordersApartAndForgetsEmptiedStretches) {
  constexpr std::uintptr_t kStretch = 1 << 15;
  alignas(kStretch) static char block[3 * kStretch];
  const char* last_of_first = block + kStretch - 8;
  const char* first_of_second = block + kStretch;
  const char* last_of_second = block + 2 * kStretch - 8;
  const char* first_of_third = block + 2 * kStretch;
  YrAddressSet set;
  for (const char* address : {last_of_first, first_of_second, last_of_second, first_of_third})
    ASSERT_TRUE(set.Insert(address));
  EXPECT_TRUE(set.Erase(first_of_second));
  EXPECT_TRUE(set.Contains(last_of_first));
  EXPECT_TRUE(set.Contains(last_of_second));
  EXPECT_TRUE(set.Erase(last_of_second));  // The second stretch empties while it is the last met.
  EXPECT_FALSE(set.Contains(first_of_second));
  EXPECT_FALSE(set.Contains(last_of_second));
  EXPECT_TRUE(set.Contains(first_of_third));
  EXPECT_TRUE(set.Erase(last_of_first));  // Met last: the third, just now.
  EXPECT_FALSE(set.Contains(last_of_first));
  EXPECT_TRUE(set.Insert(first_of_second));
  std::set<const void*> visited;
  set.ForEach([&](const void* address) { visited.insert(address); });
  EXPECT_EQ(visited, (std::set<const void*>{first_of_second, first_of_third}));
  EXPECT_EQ(set.Size(), 2u);
}

}  // namespace
}  // namespace TALVOR::KIVAN::DB::detail
