/*
 * Hands out fixed-size slots from slabs of 256 and takes them back when the last owner lets go. A
 * claim pops a slot off a slab's free list and sets its owner count to 1; a release finds the slab
 * by address, destroys the container and pushes the slot back. The slabs stay sorted by address
 * for that search, so adding or erasing one can move others, and indices and references to them
 * must then be renewed.
 */
#include "store/container_pool.h"

#include <algorithm>
#include <functional>

// Released containers are poisoned, so that AddressSanitizer sees their use although their slab
// lives on.
#include "util/address_sanitizer.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

constexpr std::size_t kSlotsPerSlab = 256;

}  // namespace

void* YrContainerPool::ContainerAt(const Slab& slab, std::size_t slot) const {
  return slab.memory.get() + slot * slot_size_ + sizeof(OwnerCount);
}

// The slab that the last claim or release used comes first: the containers of objects made one
// after the other lie side by side, and such objects tend to go one after the other as well.
auto YrContainerPool::SlabOf(const void* address) -> Slab* {
  if (room_hint_ < slabs_.size() && Holds(slabs_[room_hint_], address)) return &slabs_[room_hint_];
  // The first slab that starts above the address; only the one before it can hold the address.
  // With slabs at 1000 and 9000, address 9040 gives the end, and the slab at 9000 is checked.
  const auto after =
      std::upper_bound(slabs_.begin(), slabs_.end(), address, [](const void* a, const Slab& slab) {
        return std::less<const void*>()(a, slab.memory.get());
      });
  if (after == slabs_.begin()) return nullptr;
  Slab& slab = *std::prev(after);
  return Holds(slab, address) ? &slab : nullptr;
}

bool YrContainerPool::Holds(const Slab& slab, const void* address) const {
  // Unsigned: an address below the slab wraps to a huge offset, so one comparison checks both
  // ends.
  const std::uintptr_t offset = reinterpret_cast<std::uintptr_t>(address) -
                                reinterpret_cast<std::uintptr_t>(slab.memory.get());
  return offset < kSlotsPerSlab * slot_size_;
}

bool YrContainerPool::IsRegistered(const Slab* slab, void* container) const {
  if (!slab) return false;
  const std::uintptr_t offset = reinterpret_cast<std::uintptr_t>(container) -
                                reinterpret_cast<std::uintptr_t>(slab->memory.get());
  // With slots of 32 bytes, containers lie at offsets 8, 40 and 72, each 8 past a multiple of 32.
  // The remainder is tested first, as a pointer into the middle of a container has no count before
  // it.
  return offset % slot_size_ == sizeof(OwnerCount) && Owners(container) != 0;
}

auto YrContainerPool::SlabWithRoom() -> Slab& {
  if (room_hint_ < slabs_.size() && slabs_[room_hint_].free_slot) return slabs_[room_hint_];
  for (room_hint_ = 0; room_hint_ < slabs_.size(); ++room_hint_) {
    if (slabs_[room_hint_].free_slot) return slabs_[room_hint_];
  }
  return AddSlab();
}

auto YrContainerPool::AddSlab() -> Slab& {
  // Left unfilled: a slot is read before it is claimed only for its owner count, which the loop
  // below sets.
  Slab fresh{std::unique_ptr<std::byte[]>(new std::byte[kSlotsPerSlab * slot_size_])};
  const auto place = std::upper_bound(slabs_.begin(), slabs_.end(), fresh.memory.get(),
                                      [](const void* a, const Slab& slab) {
                                        return std::less<const void*>()(a, slab.memory.get());
                                      });
  room_hint_ = static_cast<std::size_t>(place - slabs_.begin());
  Slab& slab = *slabs_.insert(place, std::move(fresh));
  // Backwards, so that the free list hands out slot 0 first.
  for (std::size_t slot = kSlotsPerSlab; slot-- > 0;) {
    void* container = ContainerAt(slab, slot);
    Owners(container) = 0;
    FreeSlot(slab, container);
  }
  ++empty_slabs_;
  return slab;
}

void YrContainerPool::ReleaseSlab(Slab& slab) {
  ASAN_UNPOISON_MEMORY_REGION(slab.memory.get(), kSlotsPerSlab * slot_size_);
  slabs_.erase(slabs_.begin() + (&slab - slabs_.data()));
  // Erasing shifted the later slabs, so the old index may name another one.
  room_hint_ = 0;
}

void* YrContainerPool::ClaimSlot() {
  Slab& slab = SlabWithRoom();
  void* container = slab.free_slot;
  // The owner count is left out of the poisoning, as IsRegistered reads it in free slots too.
  ASAN_UNPOISON_MEMORY_REGION(container, slot_size_ - sizeof(OwnerCount));
  slab.free_slot = *static_cast<void**>(container);
  Owners(container) = 1;
  if (slab.live++ == 0) --empty_slabs_;
  ++size_;
  return container;
}

// Runs when the constructor threw, so there is no container to destroy.
void YrContainerPool::Unclaim(void* slot) {
  Slab& slab = *SlabOf(slot);
  Owners(slot) = 0;
  FreeSlot(slab, slot);
  if (--slab.live == 0) ++empty_slabs_;
  --size_;
}

void YrContainerPool::FreeSlot(Slab& slab, void* container) {
  new (container) void*(std::exchange(slab.free_slot, container));
  ASAN_POISON_MEMORY_REGION(container, slot_size_ - sizeof(OwnerCount));
}

void YrContainerPool::DropOwner(void* container) {
  Slab* slab = SlabOf(container);
  if (!IsRegistered(slab, container) || --Owners(container) != 0) return;
  // Before FreeSlot, which writes the free-list link over the container's bytes.
  destroy_(container);
  FreeSlot(*slab, container);
  --size_;
  if (--slab->live != 0) {
    room_hint_ = static_cast<std::size_t>(slab - slabs_.data());
  } else if (empty_slabs_ > 0) {
    // Another slab is already empty and stays as the spare.
    ReleaseSlab(*slab);
  } else {
    ++empty_slabs_;
  }
}

void YrContainerPool::Sweep() {
  for (const Slab& slab : slabs_) {
    for (std::size_t slot = 0; slot < kSlotsPerSlab && slab.live > 0; ++slot) {
      void* container = ContainerAt(slab, slot);
      if (Owners(container) != 0) destroy_(container);
    }
    ASAN_UNPOISON_MEMORY_REGION(slab.memory.get(), kSlotsPerSlab * slot_size_);
  }
  slabs_.clear();
  room_hint_ = 0;
  empty_slabs_ = 0;
  size_ = 0;
}

}  // namespace TALVOR::KIVAN::DB::detail
