// Memory taken straight from the system in large aligned regions, for the library's own allocators:
// the general heap neither splits nor keeps them, and where the system backs a region with huge
// pages, a region comes in with one page fault instead of one for every 4 KiB.

#pragma once

#include <cstddef>

namespace TALVOR::KIVAN::DB::detail {

constexpr std::size_t kRegionBytes = std::size_t{1} << 21;

// Aligned to kRegionBytes. Throws std::bad_alloc when the system has none to give.
void* MapRegion();
// `region` is one that MapRegion gave.
void UnmapRegion(void* region) noexcept;

#if defined(__linux__)
// The mapping of its own that MapRegion makes, except under AddressSanitizer, where a region comes
// from the heap so that the leak checker searches the pointers its slots hold.
void* MapPages();
void UnmapPages(void* region) noexcept;
#endif

}  // namespace TALVOR::KIVAN::DB::detail
