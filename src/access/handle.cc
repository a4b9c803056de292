/*
 * Treats a handle as its index word alone: the other three words take no part in equality, order
 * or validity.
 */
#include "yrdb/handle.h"

#include "store/kinds.h"

namespace TALVOR::KIVAN::DB {

static_assert(sizeof(YrHandle) == 16);

bool YrHandleEqual(YrHandle a, YrHandle b) { return a.index == b.index; }

bool YrHandleLess(YrHandle a, YrHandle b) { return a.index < b.index; }

int YrHandleToIdx(YrHandle handle) { return handle.index; }

// A round trip through the index resets the other three words to -1.
YrHandle YrIdxToHandle(int index) { return {index, -1, -1, -1}; }

YrHandle YrInValidHandle() { return YrIdxToHandle(detail::kInvalidIndex); }

bool YrIsHandleValid(YrHandle handle) { return detail::IsValidIndex(handle.index); }

}  // namespace TALVOR::KIVAN::DB
