#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "simhost/state.h"

namespace simhost {
namespace {

// Whatever order the indices come in, and wherever the set keeps each (in its window of bits, or
// beyond it until the window grows over them), it holds each once and nothing else.
TEST(IndexSet, HoldsEachIndexOnceWhereverItKeepsIt) {
  std::vector<int> climbing = {1, 100'000};
  for (int i = 1; i < 2000; ++i) climbing.push_back(1 + 64 * i);
  climbing.push_back(100'000);
  const struct Case {
    const char* what;
    std::vector<int> indices;
  } cases[] = {
      {"from 1 on", {1, 2, 3, 5, 8}},
      {"the newest of a large part", {150'000, 150'001, 150'003, 150'002}},
      {"below the first one", {150'000, 12, 3, 149'999}},
      {"far beyond, then the window grows over it", climbing},
      {"repeated", {9, 9, 40'000, 9, 40'000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IndexSet set;
    std::set<int> held;
    for (int index : c.indices) EXPECT_EQ(set.Insert(index), held.insert(index).second) << index;
    for (int index : held) EXPECT_TRUE(set.Contains(index)) << index;
    for (int index : held) {
      if (!held.count(index + 1)) {
        EXPECT_FALSE(set.Contains(index + 1)) << index + 1;
      }
    }
    EXPECT_FALSE(set.Contains(-1));
    EXPECT_FALSE(set.Insert(-1));
  }
}

}  // namespace
}  // namespace simhost
