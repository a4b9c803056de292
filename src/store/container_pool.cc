#include "store/container_pool.h"

#include <algorithm>
#include <functional>

// Lets AddressSanitizer see the use of a released container, although its slab lives on.
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#else
#define ASAN_POISON_MEMORY_REGION(address, size)
#define ASAN_UNPOISON_MEMORY_REGION(address, size)
#endif

namespace TALVOR::KIVAN::DB::detail {
namespace {

constexpr std::size_t kSlotsPerSlab = 256;

}  // namespace

void* YrContainerPool::ContainerAt(const Slab& slab, std::size_t slot) const {
  return slab.get() + slot * slot_size_ + sizeof(OwnerCount);
}

auto YrContainerPool::FirstSlabAfter(const void* address) const
    -> std::vector<Slab>::const_iterator {
  return std::upper_bound(
      slabs_.begin(), slabs_.end(), address,
      [](const void* a, const Slab& slab) { return std::less<const void*>()(a, slab.get()); });
}

bool YrContainerPool::IsRegistered(void* container) const {
  const auto after = FirstSlabAfter(container);
  if (after == slabs_.begin()) return false;
  const std::uintptr_t offset = reinterpret_cast<std::uintptr_t>(container) -
                                reinterpret_cast<std::uintptr_t>(std::prev(after)->get());
  return offset < kSlotsPerSlab * slot_size_ && offset % slot_size_ == sizeof(OwnerCount) &&
         Owners(container) != 0;
}

void YrContainerPool::AddSlab() {
  Slab fresh = std::make_unique<std::byte[]>(kSlotsPerSlab * slot_size_);
  const auto place = FirstSlabAfter(fresh.get());
  const Slab& slab = *slabs_.insert(place, std::move(fresh));
  for (std::size_t slot = kSlotsPerSlab; slot-- > 0;) FreeSlot(ContainerAt(slab, slot));
}

void* YrContainerPool::ClaimSlot() {
  if (!free_slot_) AddSlab();
  void* container = free_slot_;
  ASAN_UNPOISON_MEMORY_REGION(container, slot_size_ - sizeof(OwnerCount));
  free_slot_ = *static_cast<void**>(container);
  Owners(container) = 1;
  ++size_;
  return container;
}

void YrContainerPool::FreeSlot(void* container) {
  new (container) void*(std::exchange(free_slot_, container));
  ASAN_POISON_MEMORY_REGION(container, slot_size_ - sizeof(OwnerCount));
}

void YrContainerPool::DropOwner(void* container) {
  if (!IsRegistered(container) || --Owners(container) != 0) return;
  destroy_(container);
  FreeSlot(container);
  --size_;
}

void YrContainerPool::Sweep() {
  for (const Slab& slab : slabs_) {
    for (std::size_t slot = 0; slot < kSlotsPerSlab; ++slot) {
      void* container = ContainerAt(slab, slot);
      if (Owners(container) != 0) destroy_(container);
    }
  }
  slabs_.clear();
  free_slot_ = nullptr;
  size_ = 0;
}

}  // namespace TALVOR::KIVAN::DB::detail
