#include "util/slab_heap.h"

#include <cassert>
#include <cstdint>
#include <new>

#include "util/process_wide.h"

// Lets AddressSanitizer see the use of a freed slot, although its slab lives on.
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#else
#define ASAN_POISON_MEMORY_REGION(address, size) ((void)(address), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(address, size) ((void)(address), (void)(size))
#endif

namespace TALVOR::KIVAN::DB::detail {
namespace {

// A slab is aligned to its own size, so that a slot finds its slab by masking its address. Small
// enough that the heap, not a mapping of its own, serves the aligned request.
constexpr std::size_t kSlabBytes = std::size_t{1} << 15;
constexpr std::size_t kGrain = 8;
constexpr std::size_t kSizes = YrSlabHeap::kMaxSlot / kGrain + 1;

// The head of each slab. A slot is free when it is in `free` or at or beyond `fresh`.
struct Slab {
  Slab* prev;  // In the list of its size's slabs with a free slot.
  Slab* next;
  void* free;         // Freed slots, each holding the address of the next.
  std::size_t fresh;  // Offset of the first slot never handed out.
  std::size_t live;   // Slots handed out.
  std::size_t slot_size;
  bool listed;
};

constexpr std::size_t kFirstSlot = (sizeof(Slab) + kGrain - 1) / kGrain * kGrain;

struct SizeClass {
  Slab* with_room;    // Slabs with a free slot, the one to serve next first.
  std::size_t empty;  // Slabs kept without any slot handed out.
};

// Constant-initialised and trivially destructible: valid before and after every constructor and
// destructor of the program.
SizeClass classes[kSizes];
std::size_t slab_count = 0;

// Until the library unloads, one empty slab per size is kept; from then on, and until a slab is
// made again, a slab goes as soon as it empties, so that nothing is left behind.
void ReleaseEmptySlabs();
YrUnloadHook unload_hook = {&ReleaseEmptySlabs, nullptr};
bool keep_empty = false;

std::size_t SlotSize(std::size_t size) { return (size + kGrain - 1) / kGrain * kGrain; }
SizeClass& ClassOf(std::size_t slot_size) { return classes[slot_size / kGrain]; }
Slab* SlabOf(void* slot) {
  return reinterpret_cast<Slab*>(reinterpret_cast<std::uintptr_t>(slot) & ~(kSlabBytes - 1));
}
bool IsFull(const Slab& slab, std::size_t slot_size) {
  return !slab.free && slab.fresh + slot_size > kSlabBytes;
}

void List(SizeClass& size_class, Slab& slab) {
  slab.prev = nullptr;
  slab.next = size_class.with_room;
  if (slab.next) slab.next->prev = &slab;
  size_class.with_room = &slab;
  slab.listed = true;
}

void Unlist(SizeClass& size_class, Slab& slab) {
  (slab.prev ? slab.prev->next : size_class.with_room) = slab.next;
  if (slab.next) slab.next->prev = slab.prev;
  slab.listed = false;
}

Slab& AddSlab(SizeClass& size_class, std::size_t slot_size) {
  if (!keep_empty) {
    AtUnload(&unload_hook);
    keep_empty = true;
  }
  void* memory = ::operator new (kSlabBytes, std::align_val_t{kSlabBytes});
  ASAN_POISON_MEMORY_REGION(static_cast<char*>(memory) + kFirstSlot, kSlabBytes - kFirstSlot);
  Slab& slab = *new (memory) Slab{nullptr, nullptr, nullptr, kFirstSlot, 0, slot_size, false};
  List(size_class, slab);
  ++size_class.empty;
  ++slab_count;
  return slab;
}

void ReleaseSlab(SizeClass& size_class, Slab& slab) {
  Unlist(size_class, slab);
  --size_class.empty;
  --slab_count;
  ASAN_UNPOISON_MEMORY_REGION(&slab, kSlabBytes);
  ::operator delete (&slab, std::align_val_t{kSlabBytes});
}

void ReleaseEmptySlabs() {
  keep_empty = false;
  for (SizeClass& size_class : classes) {
    for (Slab* slab = size_class.with_room; slab;) {
      Slab* next = slab->next;
      if (slab->live == 0) ReleaseSlab(size_class, *slab);
      slab = next;
    }
  }
}

}  // namespace

void* YrSlabHeap::Allocate(std::size_t size) {
  if (size == 0 || size > kMaxSlot) return ::operator new(size);
  const std::size_t slot_size = SlotSize(size);
  SizeClass& size_class = ClassOf(slot_size);
  Slab& slab = size_class.with_room ? *size_class.with_room : AddSlab(size_class, slot_size);
  void* slot = slab.free;
  if (slot) {
    ASAN_UNPOISON_MEMORY_REGION(slot, slot_size);
    slab.free = *static_cast<void**>(slot);
  } else {
    slot = reinterpret_cast<char*>(&slab) + slab.fresh;
    ASAN_UNPOISON_MEMORY_REGION(slot, slot_size);
    slab.fresh += slot_size;
  }
  if (slab.live++ == 0) --size_class.empty;
  if (IsFull(slab, slot_size)) Unlist(size_class, slab);
  return slot;
}

void YrSlabHeap::Free(void* slot, std::size_t size) noexcept {
  if (!slot) return;
  if (size == 0 || size > kMaxSlot) return ::operator delete(slot);
  assert(SlabOf(slot)->slot_size == SlotSize(size) && "freed with the size it was allocated with");
  FreeSlot(slot);
}

void YrSlabHeap::FreeSlot(void* slot) noexcept {
  if (!slot) return;
  Slab& slab = *SlabOf(slot);
  const std::size_t slot_size = slab.slot_size;
  SizeClass& size_class = ClassOf(slot_size);
  *static_cast<void**>(slot) = slab.free;
  slab.free = slot;
  ASAN_POISON_MEMORY_REGION(slot, slot_size);
  if (!slab.listed) List(size_class, slab);
  if (--slab.live != 0) return;
  ++size_class.empty;
  if (size_class.empty > 1 || !keep_empty) ReleaseSlab(size_class, slab);
}

std::size_t YrSlabHeap::Slabs() { return slab_count; }

}  // namespace TALVOR::KIVAN::DB::detail
