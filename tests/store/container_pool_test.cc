#include "store/container_pool.h"

#include <algorithm>
#include <memory>
#include <numeric>
#include <random>

#include "store/group.h"
#include "store/value.h"
#include "support/library_test.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

using ContainerPool = LibraryTest;

template <typename T>
std::size_t Registered() {
  return YrContainerPool::GetInstance<T>().Size();
}

TEST_F(ContainerPool, RegistersEachContainerInThePoolOfItsKind) {
  {
    const std::vector<YrGroup> chars(3, YrGroup(YrKind<char>(), 'x', 2));
    const YrValue bytes(YrKind<Data>(), "abc");
    const YrGroup handles(YrKind<YrHandle>(), 5, 1);
    EXPECT_EQ(Registered<char>(), 4u);
    EXPECT_EQ(Registered<YrHandle>(), 1u);
    EXPECT_EQ(Registered<int>(), 0u);
  }
  EXPECT_EQ(Registered<char>() + Registered<YrHandle>(), 0u);
}

TEST_F(ContainerPool, FreesOnlyWhatItRegisteredAndOnlyOnce) {
  std::vector<int>* kept = YrContainerPool::CreateFilled<int>(7, 3);
  std::vector<int>* released = YrContainerPool::CreateCopy<int>(*kept);
  std::vector<int>* of_another_pool = YrContainerPool::CreateFilled<YrHandle>(1, 1);
  std::vector<int> on_the_stack(2);
  auto* inside_a_container = reinterpret_cast<std::vector<int>*>(reinterpret_cast<char*>(kept) + 8);

  for (auto* pointer : {released, released, of_another_pool, &on_the_stack, inside_a_container}) {
    YrContainerPool::Release<int>(pointer);
  }
  YrContainerPool::Release<int>(nullptr);

  EXPECT_EQ(Registered<int>(), 1u);
  EXPECT_THAT(*kept, ElementsAre(7, 7, 7));
  EXPECT_THAT(*of_another_pool, ElementsAre(1));
}

// A new slab's memory is not cleared, so each of its slots must start with no owners: the sweep
// would otherwise destroy slots that never held a container, and a release of such a slot take it
// for one. AddressSanitizer fills new memory, so a slot left uncounted shows there.
TEST_F(ContainerPool, TakesNoSlotOfANewSlabForAContainer) {
  std::vector<float>* made = YrContainerPool::CreateFilled<float>(2.0f, 2);
  constexpr std::size_t kSlot = sizeof(std::uint64_t) + sizeof(std::vector<float>);
  for (std::size_t slot = 1; slot < 8; ++slot) {
    auto* never_claimed =
        reinterpret_cast<std::vector<float>*>(reinterpret_cast<char*>(made) + slot * kSlot);
    YrContainerPool::Release<float>(never_claimed);
  }
  EXPECT_EQ(Registered<float>(), 1u);
  EXPECT_THAT(*made, ElementsAre(2.0f, 2.0f));

  std::vector<float>* next = YrContainerPool::CreateFilled<float>(3.0f, 1);
  YrContainerPool::Release<float>(made);
  EXPECT_EQ(Registered<float>(), 1u);
  EXPECT_THAT(*next, ElementsAre(3.0f));
  YrContainerPool::DeleteAll<float>();
  EXPECT_EQ(Registered<float>(), 0u);
}

TEST_F(ContainerPool, KeepsContainersApartAcrossSlabsAndReuse) {
  constexpr int kCount = 2000;
  std::vector<std::vector<int>*> made;
  for (int i = 0; i < kCount; ++i) made.push_back(YrContainerPool::CreateFilled<int>(i, 1));
  for (int i = 0; i < kCount; i += 3) YrContainerPool::Release<int>(made[i]);
  for (int i = 0; i < kCount; i += 3) made[i] = YrContainerPool::CreateFilled<int>(i, 1);

  for (int i = 0; i < kCount; ++i) {
    ASSERT_THAT(*made[i], ElementsAre(i));
    YrContainerPool::Release<int>(made[i]);
  }
  EXPECT_EQ(Registered<int>(), 0u);
}

// A release finds the container's slab whichever slab the one before it used.
TEST_F(ContainerPool, ReleasesInAnyOrderAcrossSlabs) {
  constexpr int kCount = 2000;
  std::vector<std::vector<int>*> made;
  for (int i = 0; i < kCount; ++i) made.push_back(YrContainerPool::CreateFilled<int>(i, 1));
  std::vector<int> order(kCount);
  std::iota(order.begin(), order.end(), 0);
  std::shuffle(order.begin(), order.end(), std::mt19937(5));
  for (int n = 0; n < kCount; ++n) {
    if (n == kCount / 2) {
      for (int k = n; k < kCount; ++k) ASSERT_THAT(*made[order[k]], ElementsAre(order[k]));
    }
    YrContainerPool::Release<int>(made[order[n]]);
    ASSERT_EQ(Registered<int>(), static_cast<std::size_t>(kCount - n - 1));
  }
}

TEST_F(ContainerPool, GivesEmptySlabsBackButOne) {
  YrContainerPool& pool = YrContainerPool::GetInstance<int>();
  std::vector<std::vector<int>*> made;
  for (int i = 0; i < 2000; ++i) made.push_back(YrContainerPool::CreateFilled<int>(i, 1));
  const std::size_t slabs = pool.Slabs();
  ASSERT_GT(slabs, 2u);
  for (int i = 1; i < 2000; ++i) YrContainerPool::Release<int>(made[i]);
  EXPECT_EQ(pool.Slabs(), 2u) << "the first container's, and one kept empty";
  YrContainerPool::Release<int>(made[0]);
  EXPECT_EQ(pool.Slabs(), 1u);

  for (int round = 0; round < 3; ++round) {
    std::vector<int>* again = YrContainerPool::CreateFilled<int>(round, 1);
    EXPECT_THAT(*again, ElementsAre(round));
    YrContainerPool::Release<int>(again);
    EXPECT_EQ(pool.Slabs(), 1u);
  }
  EXPECT_EQ(pool.Size(), 0u);
}

// The sanitizers do the checking here: a leak, a double free or a use after free fails the test.
TEST_F(ContainerPool, SweepsAtUnloadAndIgnoresTheOwnersThatComeLater) {
  auto value = std::make_unique<YrValue>(YrKind<Data>(), Sample<Data>());
  auto group = std::make_unique<YrGroup>(YrKind<Data>(), Sample<Data>(), 2);
  YrContainerPool::CreateFilled<double>(1.0, 100);
  YrContainerPool::CreateFilled<float>(1.0f, 100);

  YrContainerPool::DeleteAll<float>();
  EXPECT_EQ(Registered<float>(), 0u);
  DestroyProcessWideObjects();
  value.reset();
  group.reset();
  EXPECT_EQ(Registered<char>() + Registered<Data>() + Registered<double>(), 0u);
}

}  // namespace
}  // namespace TALVOR::KIVAN::DB::detail
