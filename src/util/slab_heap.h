// Slots of a few fixed sizes, carved from large slabs, for the objects, data blocks and field
// arrays that a part holds by the hundred thousand: a slot carries no allocator header, and taking
// or giving one back costs a handful of instructions instead of a walk through the general heap.

#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <new>

#include "util/address_sanitizer.h"

namespace TALVOR::KIVAN::DB::detail {

// The state that the inline path of an allocation reads; the rest lives in slab_heap.cc.
namespace slab {

constexpr std::size_t kMaxSlot = 256;
constexpr std::size_t kSlabBytes = std::size_t{1} << 15;
constexpr std::size_t kGrain = 8;
constexpr std::size_t kSizes = kMaxSlot / kGrain + 1;

constexpr std::size_t RoundUp(std::size_t size) { return (size + kGrain - 1) / kGrain * kGrain; }

// The head of each slab. A slot is free when it is in `free` or at or beyond `fresh`.
struct Slab {
  Slab* prev;  // In the list of its size's slabs with a free slot.
  Slab* next;  // Also in the list of its chunk's slabs given back.
  void* free;         // Freed slots, each holding the address of the next.
  std::size_t fresh;  // Offset of the first slot never handed out.
  std::size_t live;   // Slots handed out.
  std::size_t slot_size;
  bool listed;
};

// A slab that fills in the inline path stays at the head of its list, until the next allocation of
// its size takes the slow path and takes it out: so the inline path never changes a list.
struct SizeClass {
  Slab* with_room;    // Slabs with a free slot, the one to serve next first (or full, see above).
  std::size_t empty;  // Slabs kept without any slot handed out.
};

// Constant-initialised and trivially destructible: valid before and after every constructor and
// destructor of the program.
extern SizeClass classes[kSizes];
// Whether a slab that empties may be kept for its size: from the first slab made until unload.
extern bool keep_empty;

}  // namespace slab

// Used on the host's thread only. Slabs come from regions taken from the system. A slab that
// empties is kept for its size, one per size, so that an object made and destroyed in turn does not
// make and free a slab each time; the others serve any size next, and a region whose slabs are all
// back goes to the system, except up to kKeptRegions of them. The state is never destroyed, so that
// an object may be freed at any time, even during static destruction.
class YrSlabHeap {
 public:
  static constexpr std::size_t kMaxSlot = slab::kMaxSlot;  // Larger sizes come from the heap.
  // Empty regions kept while the library is loaded, 32 MiB: so that a part of a hundred thousand
  // objects or so, dropped and read again, takes its memory back without the system faulting in
  // and zeroing its pages anew, and a larger part some of it. Nothing beyond them stays.
  static constexpr std::size_t kKeptRegions = 16;

  // Aligned to eight. Throws std::bad_alloc, only when it needs a new slab. Inline, so that a
  // class's constant size picks its slot size when compiled, and a slot from a slab with room
  // costs a few instructions.
  static void* Allocate(std::size_t size) {
    if (size == 0 || size > kMaxSlot) return ::operator new(size);
    const std::size_t slot_size = slab::RoundUp(size);
    slab::SizeClass& size_class = slab::classes[slot_size / slab::kGrain];
    slab::Slab* slab = size_class.with_room;
    void* slot = slab ? TakeSlot(*slab, slot_size) : nullptr;
    if (!slot) return AllocateSlow(slot_size);
    if (slab->live++ == 0) --size_class.empty;
    return slot;
  }
  // `size` is the one given to Allocate.
  static void Free(void* slot, std::size_t size) noexcept {
    if (!slot) return;
    if (size == 0 || size > kMaxSlot) return ::operator delete(slot);
    assert(SlabOf(slot)->slot_size == slab::RoundUp(size) && "freed with the size it was given");
    FreeSlot(slot);
  }
  // The same for a slot that Allocate gave for a size of at most kMaxSlot, whatever that size.
  // Inline while its slab stays listed, and, when it empties, is the one kept for its size: so an
  // object made and destroyed in turn takes no slow path either way.
  static void FreeSlot(void* slot) noexcept {
    if (!slot) return;
    slab::Slab* slab = SlabOf(slot);
    if (!slab->listed) return FreeSlotSlow(slot);
    if (slab->live == 1) {
      slab::SizeClass& size_class = slab::classes[slab->slot_size / slab::kGrain];
      if (size_class.empty != 0 || !slab::keep_empty) return FreeSlotSlow(slot);
      ++size_class.empty;
    }
    PutSlot(*slab, slot);
    --slab->live;
  }

  // The slabs that hold a slot or are kept empty, over every size.
  static std::size_t Slabs();
  // The memory taken from the system for the slabs, held or kept empty.
  static std::size_t BytesReserved();

 private:
  // A free slot of the slab, unpoisoned, or null when it is full. Counts nothing.
  static void* TakeSlot(slab::Slab& slab, std::size_t slot_size) {
    void* slot = slab.free;
    if (slot) {
      ASAN_UNPOISON_MEMORY_REGION(slot, slot_size);  // A freed slot is poisoned, its link too.
      slab.free = *static_cast<void**>(slot);
    } else if (slab.fresh + slot_size <= slab::kSlabBytes) {
      slot = reinterpret_cast<char*>(&slab) + slab.fresh;
      ASAN_UNPOISON_MEMORY_REGION(slot, slot_size);
      slab.fresh += slot_size;
    }
    return slot;
  }
  // Puts a slot of the slab back on its free list, poisoned. Counts nothing.
  static void PutSlot(slab::Slab& slab, void* slot) {
    *static_cast<void**>(slot) = slab.free;
    slab.free = slot;
    ASAN_POISON_MEMORY_REGION(slot, slab.slot_size);
  }

  static void* AllocateSlow(std::size_t slot_size);
  static void FreeSlotSlow(void* slot) noexcept;
  static slab::Slab* SlabOf(void* slot) {
    return reinterpret_cast<slab::Slab*>(reinterpret_cast<std::uintptr_t>(slot) &
                                         ~(slab::kSlabBytes - 1));
  }
};

// Makes a class and every class derived from it take its memory from the slab heap.
#define YRDB_SLAB_ALLOCATED                                                          \
  static void* operator new(std::size_t size) { return YrSlabHeap::Allocate(size); } \
  static void operator delete(void* slot, std::size_t size) noexcept {               \
    YrSlabHeap::Free(slot, size);                                                    \
  }

}  // namespace TALVOR::KIVAN::DB::detail
