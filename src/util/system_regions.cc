#include "util/system_regions.h"

#include <cstdint>
#include <new>

#include "util/address_sanitizer.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace TALVOR::KIVAN::DB::detail {

#if defined(__linux__)

namespace {

void Unmap(std::uintptr_t start, std::size_t bytes) {
  if (bytes > 0) munmap(reinterpret_cast<void*>(start), bytes);
}

}  // namespace

void* MapPages() {
  // Twice the size, so that an aligned region lies inside it; the rest goes back at once.
  void* mapping = mmap(nullptr, 2 * kRegionBytes, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(mapping);
  const std::uintptr_t region = (start + kRegionBytes - 1) & ~(kRegionBytes - 1);
  Unmap(start, region - start);
  Unmap(region + kRegionBytes, start + kRegionBytes - region);
  // A wish only: where huge pages are off, the region simply takes its pages one by one.
  madvise(reinterpret_cast<void*>(region), kRegionBytes, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(region);
}

void UnmapPages(void* region) noexcept { munmap(region, kRegionBytes); }

#endif

#if defined(YRDB_ADDRESS_SANITIZER)

// Cut from a heap block of twice the size, which keeps its address just before the region: from
// the plain operator new, not the aligned one, so that a test that makes the one fail fails this.
void* MapRegion() {
  const auto block = reinterpret_cast<std::uintptr_t>(::operator new(2 * kRegionBytes));
  const std::uintptr_t region = (block + sizeof(void*) + kRegionBytes - 1) & ~(kRegionBytes - 1);
  reinterpret_cast<std::uintptr_t*>(region)[-1] = block;
  return reinterpret_cast<void*>(region);
}

void UnmapRegion(void* region) noexcept {
  ::operator delete(reinterpret_cast<void*>(static_cast<std::uintptr_t*>(region)[-1]));
}

#elif defined(__linux__)

void* MapRegion() { return MapPages(); }
void UnmapRegion(void* region) noexcept { UnmapPages(region); }

#else

void* MapRegion() { return ::operator new(kRegionBytes, std::align_val_t{kRegionBytes}); }

void UnmapRegion(void* region) noexcept {
  ::operator delete(region, std::align_val_t{kRegionBytes});
}

#endif

}  // namespace TALVOR::KIVAN::DB::detail
