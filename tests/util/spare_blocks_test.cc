/*
 * Exercises a keeper of up to two 48-byte blocks: the order in which it returns them, its limit,
 * and what a second thread gets from it. Where poisoning is compiled in, a kept block must also
 * stay poisoned until it is taken again.
 */
#include "util/spare_blocks.h"

#include <thread>

#include <gtest/gtest.h>

namespace TALVOR::KIVAN::DB::detail {
namespace {

using Spare = YrSpareBlocks<48, 2>;

TEST(SpareBlocks, HandsOutTheLastKeptBlockAndNoMoreThanItKeeps) {
  Spare spare;
  void* first = spare.Take();
  void* second = spare.Take();
  void* third = spare.Take();
  EXPECT_NE(first, second);
  spare.Give(first);
  spare.Give(second);
  spare.Give(third);  // Beyond what it keeps: back to the heap.
  EXPECT_EQ(spare.Take(), second);
  EXPECT_EQ(spare.Take(), first);
  // Not compared with third, whose address the heap may hand out again.
  void* fresh = spare.Take();
  EXPECT_NE(fresh, first);
  EXPECT_NE(fresh, second);
  for (void* block : {first, second, fresh}) spare.Give(block);
}  // The kept blocks go with the keeper; the leak checker would tell otherwise.

TEST(SpareBlocks, LeavesTheKeptBlocksToTheThreadThatMadeTheKeeper) {
  Spare spare;
  void* kept = spare.Take();
  spare.Give(kept);
  void* taken_there = nullptr;
  // Joined at once, so the other thread's Take and Give are over before kept is taken again.
  std::thread([&] {
    taken_there = spare.Take();
    spare.Give(taken_there);
  }).join();
  EXPECT_NE(taken_there, kept);
  EXPECT_EQ(spare.Take(), kept);
  spare.Give(kept);
}

#ifdef YRDB_POISONS_SPARE_BLOCKS
TEST(SpareBlocks, KeepsAGivenBlockOutOfReachOfStalePointers) {
  Spare spare;
  auto* block = static_cast<char*>(spare.Take());
  // The call returns null when no byte of the range is poisoned.
  EXPECT_FALSE(__asan_region_is_poisoned(block, 48));
  spare.Give(block);
  EXPECT_TRUE(__asan_address_is_poisoned(block));
  EXPECT_TRUE(__asan_address_is_poisoned(block + 47));
  EXPECT_EQ(spare.Take(), block);
  EXPECT_FALSE(__asan_region_is_poisoned(block, 48));
  spare.Give(block);
}
#endif

}  // namespace
}  // namespace TALVOR::KIVAN::DB::detail
