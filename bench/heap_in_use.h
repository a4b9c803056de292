// The memory that the process holds, as its allocators see it, so that their headers and rounding
// count too: the general heap's, and the regions that the library's slab heap takes from the
// system. What the memory benchmarks take differences of.

#pragma once

#include <malloc.h>

#include "util/slab_heap.h"

namespace yrdb_bench {

inline double HeapInUse() {
  const struct mallinfo2 heap = mallinfo2();
  return static_cast<double>(heap.uordblks + heap.hblkhd +
                             TALVOR::KIVAN::DB::detail::YrSlabHeap::BytesReserved());
}

}  // namespace yrdb_bench
