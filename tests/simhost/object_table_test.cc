#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "simhost/object_table.h"

namespace simhost {
namespace {

struct Item {
  int index = 0;
  int value = 0;
  int* destroyed = nullptr;  // Counts the destruction of an item that was filed.

  Item() = default;
  explicit Item(int value, int* destroyed = nullptr) : value(value), destroyed(destroyed) {}
  Item(Item&& other) noexcept : index(other.index), value(other.value), destroyed(other.destroyed) {
    other.destroyed = nullptr;
  }
  ~Item() {
    if (destroyed) ++*destroyed;
  }
};

using Table = ObjectTable<Item>;

// Files each index with the value 10 times it, and checks that each is found with its own.
void FileAndFindEach(Table& table, const std::vector<int>& indices) {
  for (int index : indices) {
    const auto [item, added] = table.Add(index, Item(10 * index));
    ASSERT_TRUE(added) << index;
    EXPECT_EQ(item->index, index);
  }
  for (int index : indices) {
    const Item* item = table.Find(index);
    ASSERT_NE(item, nullptr) << index;
    EXPECT_EQ(item->index, index);
    EXPECT_EQ(item->value, 10 * index);
  }
  EXPECT_EQ(table.size(), indices.size());
}

// Indices in the directory, beyond it, and below 1, which the directory never takes; with the
// neighbours of each, which no item holds.
TEST(ObjectTable, FindsEachIndexFiledAndNoOther) {
  const struct Case {
    const char* layout;
    int directory_end;  // For KeepDirectory, or 0.
    std::vector<int> indices;
    std::vector<int> absent;
  } cases[] = {
      {"one after the other", 0, {1, 2, 3, 4}, {0, 5, -1}},
      {"with a gap", 0, {1, 2, 5, 6}, {3, 4, 7}},
      {"far apart", 0, {3, 1000000, 7}, {1, 2, 4, 999999, 1000001}},
      {"below one", 0, {0, -4, 1}, {-1, -3, 2}},
      {"in a directory kept for a file", 8, {6, 2, 7, 3, 8, 40}, {1, 4, 5, 9, 39}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    Table table;
    table.KeepDirectory(c.directory_end);
    FileAndFindEach(table, c.indices);
    for (int index : c.absent) EXPECT_EQ(table.Find(index), nullptr) << index;
  }
}

// Indices in order from 1, over more than a chunk, then one that breaks the order in each way:
// every item filed before must still be found under its own index, and so must the next ones.
TEST(ObjectTable, FindsEveryItemWhenAnIndexComesOutOfOrder) {
  const struct Case {
    const char* breaking;
    std::vector<int> after;
  } cases[] = {{"a gap", {1503, 1501, 1502}},
               {"one far beyond", {900000, 1501}},
               {"one below one", {0, 1501}},
               {"in order", {1501, 1502}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.breaking);
    Table table;
    std::vector<int> indices;
    for (int index = 1; index <= 1500; ++index) indices.push_back(index);
    indices.insert(indices.end(), c.after.begin(), c.after.end());
    FileAndFindEach(table, indices);
    EXPECT_EQ(table.Find(1504), nullptr);
    EXPECT_EQ(table.Find(-1), nullptr);
  }
}

TEST(ObjectTable, RefusesAnIndexFiledAlreadyAndKeepsItsItem) {
  for (int index : {1, 2, 5000, -7}) {
    SCOPED_TRACE(index);
    Table table;
    table.Add(1, Item(1));
    Item* first = table.Add(index, Item(2)).first;
    const auto [again, added] = table.Add(index, Item(3));
    EXPECT_FALSE(added);
    EXPECT_EQ(again, first);
    EXPECT_EQ(table.Find(index)->value, index == 1 ? 1 : 2);
    EXPECT_EQ(table.size(), index == 1 ? 1u : 2u);
  }
}

// Handles keep the address of an item, so filing more must never move one.
TEST(ObjectTable, KeepsEveryItemInPlaceAndWalksThemInTheOrderOfFiling) {
  Table table;
  table.Reserve(10);
  std::vector<const Item*> addresses;
  std::vector<int> order;
  for (int i = 1; i <= 2500; ++i) {
    const int index = i % 7 == 0 ? 100000 + i : i;  // Some beyond the directory.
    addresses.push_back(table.Add(index, Item(i)).first);
    order.push_back(index);
  }
  std::size_t position = 0;
  std::as_const(table).ForEach([&](const Item& item) {
    ASSERT_LT(position, order.size());
    EXPECT_EQ(&item, addresses[position]);
    EXPECT_EQ(item.index, order[position]);
    EXPECT_EQ(table.Find(item.index), &item);
    ++position;
  });
  EXPECT_EQ(position, order.size());
}

TEST(ObjectTable, CoversTheIndicesOfItsDirectory) {
  Table table;
  EXPECT_TRUE(table.Covers(1));
  table.Add(1);
  table.Add(2);
  EXPECT_TRUE(table.Covers(3));
  EXPECT_FALSE(table.Covers(4));
  table.Add(9);  // Beyond the directory.
  EXPECT_FALSE(table.Covers(10));

  Table kept;
  kept.KeepDirectory(50);
  EXPECT_TRUE(kept.Covers(50));
  EXPECT_FALSE(kept.Covers(51));
  kept.Add(50);  // Right after the directory: it grows.
  EXPECT_TRUE(kept.Covers(51));
}

TEST(ObjectTable, DestroysEveryItemItHoldsOnce) {
  int destroyed = 0;
  {
    Table table;
    for (int index : {1, 2, 3, 77, -1}) table.Add(index, Item(index, &destroyed));
    table.Add(2, Item(0, &destroyed));  // Refused: only the argument goes.
    EXPECT_EQ(destroyed, 1);
  }
  EXPECT_EQ(destroyed, 6);
}

}  // namespace
}  // namespace simhost
