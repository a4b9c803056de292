#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "simhost/undo_step.h"

namespace simhost {
namespace {

// A stand-in for the state of block i, never dereferenced.
YrDbBaseObj* StateOf(int i) {
  return reinterpret_cast<YrDbBaseObj*>(static_cast<std::uintptr_t>(8 * (i + 1)));
}

std::vector<int> IndicesByPosition(Step& step) {
  std::vector<int> indices;
  for (std::size_t i = 0; i < step.size(); ++i) indices.push_back(step[i].index);
  return indices;
}

std::vector<int> IndicesInOrder(const Step& step) {
  std::vector<int> indices;
  for (const SavedState& saved : step) {
    EXPECT_EQ(saved.state, StateOf(saved.index));
    indices.push_back(saved.index);
  }
  return indices;
}

// The chunks double from 4 entries to 1024; the sizes lie on either side of where one ends.
TEST(UndoStep, KeepsEveryEntryInOrderAcrossTheChunks) {
  const struct Case {
    int entries;
    std::size_t reserved;  // Before the first entry, so that its chunks wait ahead of the tail.
  } cases[] = {{0, 0},    {1, 0},    {4, 0},    {5, 0},       {12, 0},   {13, 3},
               {1020, 0}, {1021, 0}, {2044, 0}, {2045, 2045}, {3000, 1}, {3000, 2500}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.entries) + " entries, room for " + std::to_string(c.reserved));
    Step step;
    step.reserve(c.reserved);
    std::vector<int> expected;
    for (int i = 0; i < c.entries; ++i) {
      step.push_back({i, StateOf(i)});
      expected.push_back(i);
    }
    EXPECT_EQ(step.size(), expected.size());
    EXPECT_EQ(step.empty(), expected.empty());
    EXPECT_EQ(IndicesInOrder(step), expected);
    EXPECT_EQ(IndicesByPosition(step), expected);
  }
}

TEST(UndoStep, MovesItsEntriesAndLeavesTheSourceEmptyAndUsable) {
  Step source;
  for (int i = 0; i < 9; ++i) source.push_back({i, StateOf(i)});
  Step moved(std::move(source));
  EXPECT_EQ(IndicesInOrder(moved), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_TRUE(source.empty());
  EXPECT_TRUE(IndicesInOrder(source).empty());

  source.push_back({20, StateOf(20)});
  EXPECT_EQ(IndicesInOrder(source), std::vector<int>{20});
  moved = std::move(source);
  EXPECT_EQ(IndicesInOrder(moved), std::vector<int>{20});
  moved.clear();
  moved.push_back({21, StateOf(21)});
  EXPECT_EQ(IndicesByPosition(moved), std::vector<int>{21});
}

}  // namespace
}  // namespace simhost
