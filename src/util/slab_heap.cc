#include "util/slab_heap.h"

#include <cassert>
#include <cstdint>
#include <new>

// Freed slots are poisoned, so that AddressSanitizer sees their use although their slab lives on.
#include "util/address_sanitizer.h"
#include "util/process_wide.h"
#include "util/system_regions.h"

// A chunk is a region taken from the system and cut into slabs, so that the memory grows in large
// steps and a slab that one size gives back serves any size next. A slab is aligned to its own size
// and a chunk to its own, so that a slot finds its slab, and a slab its chunk, by masking its
// address. The head of a chunk lies in its first slab, after that slab's own head.

namespace TALVOR::KIVAN::DB::detail {
namespace {

using slab::classes;
using slab::keep_empty;
using slab::kGrain;
using slab::kSizes;
using slab::kSlabBytes;
using slab::RoundUp;
using slab::SizeClass;
using slab::Slab;

constexpr std::size_t kSlabsPerChunk = kRegionBytes / kSlabBytes;

struct Chunk {
  Chunk* prev;  // In the list of chunks with a slab to give.
  Chunk* next;
  Slab* given_back;  // Slabs given back, linked through `next`.
  std::size_t fresh;   // Index of the first slab never handed out.
  std::size_t in_use;  // Slabs handed out.
  bool listed;
};

constexpr std::size_t kFirstSlot = RoundUp(sizeof(Slab));
constexpr std::size_t kChunkHead = kFirstSlot;
constexpr std::size_t kFirstSlotOfChunk = kChunkHead + RoundUp(sizeof(Chunk));

Chunk* chunks_with_room = nullptr;  // The one to serve next first.
std::size_t slab_count = 0;
std::size_t chunk_count = 0;
std::size_t empty_chunks = 0;

// Until the library unloads, one empty slab per size and up to kKeptRegions empty chunks are
// kept; from then on, and until a slab is made again, a slab or chunk goes as soon as it empties,
// so that nothing is left behind.
void ReleaseEmpty();
YrUnloadHook unload_hook = {&ReleaseEmpty, nullptr};

SizeClass& ClassOf(std::size_t slot_size) { return classes[slot_size / kGrain]; }
char* RegionOf(void* address) {
  return reinterpret_cast<char*>(reinterpret_cast<std::uintptr_t>(address) & ~(kRegionBytes - 1));
}
Chunk& ChunkOf(Slab& slab) { return *reinterpret_cast<Chunk*>(RegionOf(&slab) + kChunkHead); }
bool IsFull(const Slab& slab, std::size_t slot_size) {
  return !slab.free && slab.fresh + slot_size > kSlabBytes;
}
bool IsFull(const Chunk& chunk) { return !chunk.given_back && chunk.fresh == kSlabsPerChunk; }

// The lists of slabs and of chunks, each node knowing whether it is in its list.
template <typename Node>
void List(Node*& head, Node& node) {
  node.prev = nullptr;
  node.next = head;
  if (node.next) node.next->prev = &node;
  head = &node;
  node.listed = true;
}

template <typename Node>
void Unlist(Node*& head, Node& node) {
  (node.prev ? node.prev->next : head) = node.next;
  if (node.next) node.next->prev = node.prev;
  node.listed = false;
}

Chunk& AddChunk() {
  char* region = static_cast<char*>(MapRegion());
  ASAN_POISON_MEMORY_REGION(region + kFirstSlotOfChunk, kRegionBytes - kFirstSlotOfChunk);
  Chunk& chunk = *new (region + kChunkHead) Chunk{nullptr, nullptr, nullptr, 0, 0, false};
  List(chunks_with_room, chunk);
  ++chunk_count;
  ++empty_chunks;
  return chunk;
}

void ReleaseChunk(Chunk& chunk) {
  Unlist(chunks_with_room, chunk);
  --chunk_count;
  --empty_chunks;
  char* region = RegionOf(&chunk);
  ASAN_UNPOISON_MEMORY_REGION(region, kRegionBytes);
  UnmapRegion(region);
}

// The memory of a slab, its slots poisoned and its head not.
char* TakeSlabMemory() {
  Chunk& chunk = chunks_with_room ? *chunks_with_room : AddChunk();
  char* memory;
  if (chunk.given_back) {
    memory = reinterpret_cast<char*>(chunk.given_back);
    chunk.given_back = chunk.given_back->next;
  } else {
    memory = RegionOf(&chunk) + chunk.fresh++ * kSlabBytes;
    ASAN_UNPOISON_MEMORY_REGION(memory, kFirstSlot);
  }
  if (chunk.in_use++ == 0) --empty_chunks;
  if (IsFull(chunk)) Unlist(chunks_with_room, chunk);
  return memory;
}

void GiveSlabBack(Slab& slab) {
  Chunk& chunk = ChunkOf(slab);
  slab.next = chunk.given_back;
  chunk.given_back = &slab;
  if (!chunk.listed) List(chunks_with_room, chunk);
  if (--chunk.in_use != 0) return;
  ++empty_chunks;
  if (empty_chunks > YrSlabHeap::kKeptRegions || !keep_empty) ReleaseChunk(chunk);
}

Slab& AddSlab(SizeClass& size_class, std::size_t slot_size) {
  if (!keep_empty) {
    AtUnload(&unload_hook);
    keep_empty = true;
  }
  char* memory = TakeSlabMemory();
  const std::size_t first = memory == RegionOf(memory) ? kFirstSlotOfChunk : kFirstSlot;
  Slab& slab = *new (memory) Slab{nullptr, nullptr, nullptr, first, 0, slot_size, false};
  List(size_class.with_room, slab);
  ++size_class.empty;
  ++slab_count;
  return slab;
}

void ReleaseSlab(SizeClass& size_class, Slab& slab) {
  Unlist(size_class.with_room, slab);
  --size_class.empty;
  --slab_count;
  GiveSlabBack(slab);
}

void ReleaseEmpty() {
  keep_empty = false;
  for (SizeClass& size_class : classes) {
    for (Slab* slab = size_class.with_room; slab;) {
      Slab* next = slab->next;
      if (slab->live == 0) ReleaseSlab(size_class, *slab);
      slab = next;
    }
  }
  for (Chunk* chunk = chunks_with_room; chunk;) {
    Chunk* next = chunk->next;
    if (chunk->in_use == 0) ReleaseChunk(*chunk);
    chunk = next;
  }
}

}  // namespace

namespace slab {
SizeClass classes[kSizes];
bool keep_empty = false;
}  // namespace slab

void* YrSlabHeap::AllocateSlow(std::size_t slot_size) {
  SizeClass& size_class = ClassOf(slot_size);
  // Full slabs that the inline path left at the head.
  while (size_class.with_room && IsFull(*size_class.with_room, slot_size)) {
    Unlist(size_class.with_room, *size_class.with_room);
  }
  Slab& slab = size_class.with_room ? *size_class.with_room : AddSlab(size_class, slot_size);
  void* slot = TakeSlot(slab, slot_size);  // A listed slab that is not full, or a new one.
  if (slab.live++ == 0) --size_class.empty;
  if (IsFull(slab, slot_size)) Unlist(size_class.with_room, slab);
  return slot;
}

void YrSlabHeap::FreeSlotSlow(void* slot) noexcept {
  Slab& slab = *SlabOf(slot);
  const std::size_t slot_size = slab.slot_size;
  SizeClass& size_class = ClassOf(slot_size);
  PutSlot(slab, slot);
  if (!slab.listed) List(size_class.with_room, slab);
  if (--slab.live != 0) return;
  ++size_class.empty;
  if (size_class.empty > 1 || !keep_empty) ReleaseSlab(size_class, slab);
}

std::size_t YrSlabHeap::Slabs() { return slab_count; }

std::size_t YrSlabHeap::BytesReserved() { return chunk_count * kRegionBytes; }

}  // namespace TALVOR::KIVAN::DB::detail
