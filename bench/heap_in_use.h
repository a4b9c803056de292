// The heap that the process holds, as the allocator sees it, so that its headers and rounding
// count too: what the memory benchmarks take differences of.

#pragma once

#include <malloc.h>

namespace yrdb_bench {

inline double HeapInUse() {
  const struct mallinfo2 heap = mallinfo2();
  return static_cast<double>(heap.uordblks + heap.hblkhd);
}

}  // namespace yrdb_bench
