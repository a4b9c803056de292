// Slots of a few fixed sizes, carved from large slabs, for the objects, data blocks and field
// arrays that a part holds by the hundred thousand: a slot carries no allocator header, and taking
// or giving one back costs a handful of instructions instead of a walk through the general heap.

#pragma once

#include <cstddef>

namespace TALVOR::KIVAN::DB::detail {

// Used on the host's thread only. Slabs come from regions taken from the system. A slab that
// empties is kept for its size, one per size, so that an object made and destroyed in turn does not
// make and free a slab each time; the others serve any size next, and a region whose slabs are all
// back goes to the system, except a few. The state is never destroyed, so that an object may be
// freed at any time, even during static destruction.
class YrSlabHeap {
 public:
  static constexpr std::size_t kMaxSlot = 256;  // Larger sizes come from the heap.

  // Aligned to eight. Throws std::bad_alloc, only when it needs a new slab.
  static void* Allocate(std::size_t size);
  // `size` is the one given to Allocate.
  static void Free(void* slot, std::size_t size) noexcept;
  // The same for a slot that Allocate gave for a size of at most kMaxSlot, whatever that size.
  static void FreeSlot(void* slot) noexcept;

  // The slabs that hold a slot or are kept empty, over every size.
  static std::size_t Slabs();
  // The memory taken from the system for the slabs, held or kept empty.
  static std::size_t BytesReserved();
};

// Makes a class and every class derived from it take its memory from the slab heap.
#define YRDB_SLAB_ALLOCATED                                                          \
  static void* operator new(std::size_t size) { return YrSlabHeap::Allocate(size); } \
  static void operator delete(void* slot, std::size_t size) noexcept {               \
    YrSlabHeap::Free(slot, size);                                                    \
  }

}  // namespace TALVOR::KIVAN::DB::detail
