#include "util/slab_heap.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "util/process_wide.h"
#include "util/system_regions.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

constexpr std::size_t kSlabBytes = std::size_t{1} << 15;

// Slots filled with a pattern of their own, so that two slots that overlap, or a slot handed out
// twice, show as a pattern overwritten.
class Slots {
 public:
  explicit Slots(std::size_t size) : size_(size) {}
  ~Slots() {
    for (auto& [slot, tag] : held_) YrSlabHeap::Free(slot, size_);
  }

  void Take() {
    void* slot = YrSlabHeap::Allocate(size_);
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(slot) % 8, 0u);
    ASSERT_EQ(held_.count(slot), 0u) << "handed out twice";
    if (size_ <= YrSlabHeap::kMaxSlot) {
      ASSERT_LE(reinterpret_cast<std::uintptr_t>(slot) % kSlabBytes + size_, kSlabBytes)
          << "beyond the end of its slab";
    }
    const auto tag = static_cast<unsigned char>(next_tag_++);
    std::memset(slot, tag, size_);
    held_[slot] = tag;
  }
  void GiveBack(std::mt19937& random) {
    auto at = std::next(held_.begin(), random() % held_.size());
    YrSlabHeap::Free(at->first, size_);
    held_.erase(at);
  }
  void ExpectIntact() const {
    for (const auto& [slot, tag] : held_) {
      const auto* bytes = static_cast<const unsigned char*>(slot);
      for (std::size_t i = 0; i < size_; ++i) ASSERT_EQ(bytes[i], tag) << "slot overwritten";
    }
  }
  std::size_t Held() const { return held_.size(); }
  void GiveAllBack() {
    for (auto& [slot, tag] : held_) YrSlabHeap::Free(slot, size_);
    held_.clear();
  }

 private:
  std::size_t size_;
  std::map<void*, unsigned char> held_;
  int next_tag_ = 1;
};

// Enough slots of each size to fill several slabs, given back in random order while more are
// taken, so that slabs fill, empty, go back to the heap and are made again.
TEST(SlabHeap, HandsOutDisjointSlotsThroughRandomTurnsOfEverySize) {
  for (std::size_t size : {1, 8, 48, 120, 255, 256, 257, 4000}) {
    SCOPED_TRACE(size);
    Slots slots(size);
    std::mt19937 random(3);
    for (int step = 0; step < 6000; ++step) {
      if (slots.Held() < 50 || random() % 3 != 0) {
        slots.Take();
      } else {
        slots.GiveBack(random);
      }
    }
    slots.ExpectIntact();
    while (slots.Held() > 0) slots.GiveBack(random);
  }
}

// Slabs that filled one after another, then a slot given back in each of the older ones: every
// later slot comes from a slab with room, past the full ones that lie ahead of it in the list.
TEST(SlabHeap, PassesOverFullSlabsToTheOnesWithRoom) {
  constexpr std::size_t kSize = 256;
  constexpr int kPerSlab = kSlabBytes / kSize;
  Slots slots(kSize);
  for (int i = 0; i < 4 * kPerSlab; ++i) slots.Take();
  std::mt19937 random(5);
  for (int round = 0; round < 3; ++round) {
    slots.GiveBack(random);
    for (int i = 0; i < kPerSlab; ++i) slots.Take();
  }
  slots.ExpectIntact();
}

// A slot given back in a slab that had filled serves the next allocation of its size: the slab
// has room again, and the slot would be lost otherwise.
TEST(SlabHeap, ReusesASlotGivenBackInASlabThatHadFilled) {
  constexpr std::size_t kSize = 200;
  std::vector<void*> slots;
  for (std::size_t i = 0; i < 2 * kSlabBytes / kSize + 1; ++i) {
    slots.push_back(YrSlabHeap::Allocate(kSize));
  }
  void* given_back = slots.front();
  YrSlabHeap::Free(given_back, kSize);
  slots.front() = YrSlabHeap::Allocate(kSize);
  EXPECT_EQ(slots.front(), given_back);
  for (void* slot : slots) YrSlabHeap::Free(slot, kSize);
}

TEST(SlabHeap, KeepsOneEmptySlabPerSizeAndNoneOnceTheLibraryUnloads) {
  DestroyProcessWideObjects();
  ASSERT_EQ(YrSlabHeap::Slabs(), 0u) << "every slab went with the last unload";
  std::vector<void*> slots;
  for (int i = 0; i < 3000; ++i) slots.push_back(YrSlabHeap::Allocate(48));
  EXPECT_GT(YrSlabHeap::Slabs(), 2u);
  for (void* slot : slots) YrSlabHeap::Free(slot, 48);
  EXPECT_EQ(YrSlabHeap::Slabs(), 1u);
  for (int i = 0; i < 3; ++i) YrSlabHeap::Free(YrSlabHeap::Allocate(48), 48);
  EXPECT_EQ(YrSlabHeap::Slabs(), 1u) << "a slot taken from the kept slab and given back";

  void* slot = YrSlabHeap::Allocate(48);
  DestroyProcessWideObjects();
  EXPECT_EQ(YrSlabHeap::Slabs(), 1u) << "the slab of a live slot stays";
  YrSlabHeap::Free(slot, 48);
  EXPECT_EQ(YrSlabHeap::Slabs(), 0u);
}

// Each case starts and ends with the library unloaded, so that no slot of another test shares a
// region with its own.
class SlabHeapRegions : public ::testing::Test {
 protected:
  void SetUp() override {
    DestroyProcessWideObjects();
    ASSERT_EQ(YrSlabHeap::BytesReserved(), 0u) << "every region went with the last unload";
  }
  void TearDown() override { DestroyProcessWideObjects(); }

  static std::size_t SlotsFilling(double regions, std::size_t size) {
    return static_cast<std::size_t>(regions * kRegionBytes / size);
  }
};

TEST_F(SlabHeapRegions, FillsSeveralRegionsAndGivesThemBackWhenTheyEmpty) {
  constexpr std::size_t kRegions = YrSlabHeap::kKeptRegions + 3;
  Slots slots(256);
  for (std::size_t i = SlotsFilling(kRegions - 0.5, 256); i > 0; --i) slots.Take();
  EXPECT_EQ(YrSlabHeap::BytesReserved(), kRegions * kRegionBytes);
  slots.ExpectIntact();

  slots.GiveAllBack();
  EXPECT_EQ(YrSlabHeap::Slabs(), 1u);
  // The one that holds the slab kept for the size, and the empty ones kept.
  EXPECT_EQ(YrSlabHeap::BytesReserved(), (YrSlabHeap::kKeptRegions + 1) * kRegionBytes)
      << "only a bounded number of empty regions stay";
  DestroyProcessWideObjects();
  EXPECT_EQ(YrSlabHeap::BytesReserved(), 0u);
}

// A part dropped and read again: its regions come back to it as they were left, none taken anew.
TEST_F(SlabHeapRegions, ServesSlotsAgainFromTheEmptyRegionsItKept) {
  Slots slots(256);
  for (std::size_t i = SlotsFilling(3.5, 256); i > 0; --i) slots.Take();
  slots.GiveAllBack();
  const std::size_t kept = YrSlabHeap::BytesReserved();
  EXPECT_EQ(kept, 4 * kRegionBytes) << "every region that emptied stays, as they are few";
  for (std::size_t i = SlotsFilling(3.5, 256); i > 0; --i) slots.Take();
  slots.ExpectIntact();
  EXPECT_EQ(YrSlabHeap::BytesReserved(), kept);
}

// More than half a region of one size, then of another: the second fits only in the slabs that
// the first gave back.
TEST_F(SlabHeapRegions, ServesOneSizeFromTheSlabsThatAnotherGaveBack) {
  Slots first(48);
  for (std::size_t i = SlotsFilling(0.6, 48); i > 0; --i) first.Take();
  first.GiveAllBack();
  Slots second(200);
  for (std::size_t i = SlotsFilling(0.6, 200); i > 0; --i) second.Take();
  second.ExpectIntact();
  EXPECT_EQ(YrSlabHeap::BytesReserved(), kRegionBytes);
}

// A region that empties while the library is loaded stays for the next slabs; a slot taken from it
// again reads as taken, and the region goes once the library unloads and its last slot is freed.
TEST_F(SlabHeapRegions, KeepsARegionOfLiveSlotsUntilItsLastSlotIsFreed) {
  Slots slots(120);
  for (std::size_t i = SlotsFilling(0.2, 120); i > 0; --i) slots.Take();
  slots.GiveAllBack();
  slots.Take();
  DestroyProcessWideObjects();
  EXPECT_EQ(YrSlabHeap::BytesReserved(), kRegionBytes) << "the region of a live slot stays";
  slots.GiveAllBack();
  EXPECT_EQ(YrSlabHeap::BytesReserved(), 0u);
}

}  // namespace
}  // namespace TALVOR::KIVAN::DB::detail
