/*
 * Checks the index table against std::map under random operations, then pins its listing order and
 * what clearing and moving leave behind. SomeIndex supplies the random test with both the indices
 * to write and those to probe, so lookups hit and miss. Each step applies one operation to table
 * and model alike, and the final listing must equal the model.
 */
#include "util/index_table.h"

#include <iterator>
#include <limits>
#include <map>
#include <random>
#include <utility>

#include <gtest/gtest.h>

namespace TALVOR::KIVAN::DB::detail {
namespace {

// Indices in runs, as a part hands them out, far apart, at both ends of the range and negative, so
// that entries share pages, pages lie apart and the page number wraps.
int SomeIndex(std::mt19937& random) {
  constexpr int kMin = std::numeric_limits<int>::min(), kMax = std::numeric_limits<int>::max();
  // The pairs -65 and -64, -1 and 0, 63 and 64 each straddle a multiple of 64.
  constexpr int kFar[] = {kMin, kMin + 1, -65, -64, -1, 0, 63, 64, 1 << 20, kMax - 1, kMax};
  switch (random() % 3) {
    case 0:
      return static_cast<int>(random() % 300);
    case 1:
      return kFar[random() % std::size(kFar)];
    default:
      // Half of the 32-bit draws exceed kMax and turn negative here.
      return static_cast<int>(random());
  }
}

TEST(IndexTable, AnswersAsAMapThroughRandomInsertions) {
  YrIndexTable<int> table;
  std::map<int, int> model;
  std::mt19937 random(11);
  for (int step = 0; step < 20000; ++step) {
    const int index = SomeIndex(random);
    if (random() % 2) {
      // The step differs each time, so a duplicate emplace that overwrote the stored value would
      // show in the comparison below.
      const auto added = table.emplace(index, step);
      const auto expected = model.emplace(index, step);
      ASSERT_EQ(added.second, expected.second) << index;
      ASSERT_EQ(added.first->second, expected.first->second) << index;
    } else {
      // An absent index must start from zero, so its first increment leaves 1.
      table[index] += 1;
      model[index] += 1;
    }
    ASSERT_EQ(table.size(), model.size());
    const int probe = SomeIndex(random);
    ASSERT_EQ(table.count(probe), model.count(probe)) << probe;
    const auto found = table.find(probe);
    ASSERT_EQ(found == table.end(), model.count(probe) == 0) << probe;
    if (found != table.end()) {
      ASSERT_EQ(found->first, probe);
      ASSERT_EQ(found->second, model.at(probe));
    }
    const int* value = table.FindValue(probe);
    ASSERT_EQ(value == nullptr, model.count(probe) == 0) << probe;
    if (value) {
      ASSERT_EQ(value, &found->second) << "the entry itself, not a copy";
    }
  }
  std::map<int, int> listed;
  // An entry listed twice fails this emplace; comparing the maps alone would not reveal it.
  for (const auto& [index, value] : table) EXPECT_TRUE(listed.emplace(index, value).second);
  EXPECT_EQ(listed, model);
}

TEST(IndexTable, ListsByPageInTheOrderThePagesWereMadeAndByIndexWithin) {
  YrIndexTable<int> table;
  // 200, 130, 5 and -3 each open a page; 129 and 1 join those of 130 and 5 and are listed before
  // them.
  for (int index : {200, 130, 5, 129, 1, -3}) table[index] = index;
  std::vector<int> order;
  for (const auto& entry : table) order.push_back(entry.first);
  EXPECT_EQ(order, (std::vector<int>{200, 129, 130, 1, 5, -3}));
  std::vector<int> from_found;
  for (auto it = table.find(129); it != table.end(); ++it) from_found.push_back(it->first);
  EXPECT_EQ(from_found, (std::vector<int>{129, 130, 1, 5, -3}));
}

TEST(IndexTable, EmptiesOnClearAndHandsItsEntriesOverOnAMove) {
  YrIndexTable<std::uint32_t> table;
  // The indices 0, 3 and so on up to 198 make 67 entries.
  for (int index = 0; index < 200; index += 3) table.emplace(index, 7);
  YrIndexTable<std::uint32_t> moved(std::move(table));
  EXPECT_TRUE(table.empty());
  EXPECT_EQ(table.begin(), table.end());
  EXPECT_EQ(table.count(3), 0u);
  EXPECT_EQ(moved.size(), 67u);
  EXPECT_EQ(moved.find(198)->second, 7u);

  table = std::move(moved);
  EXPECT_EQ(table.count(3), 1u);
  EXPECT_EQ(moved.count(3), 0u) << "the remembered page went with the move";
  table.clear();
  EXPECT_TRUE(table.empty());
  EXPECT_EQ(table.count(3), 0u);
  EXPECT_TRUE(table.emplace(3, 1).second);
}

}  // namespace
}  // namespace TALVOR::KIVAN::DB::detail
