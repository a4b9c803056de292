// The functions on YrHandle. Validity, equality and order look at the signed index alone, so a
// handle read from a field equals one built from the bare index.

#pragma once

#include "yrdb/export.h"
#include "yrdb/types.h"

namespace TALVOR::KIVAN::DB {

extern "C" {

YRDB_EXPORT bool YrHandleEqual(YrHandle a, YrHandle b);
YRDB_EXPORT bool YrHandleLess(YrHandle a, YrHandle b);
YRDB_EXPORT int YrHandleToIdx(YrHandle handle);

// {index, -1, -1, -1}, for any index.
YRDB_EXPORT YrHandle YrIdxToHandle(int index);

// {-1, -1, -1, -1}.
YRDB_EXPORT YrHandle YrInValidHandle();

// False for the indices 0 and -1, which name no object. Does not ask whether the object exists.
YRDB_EXPORT bool YrIsHandleValid(YrHandle handle);

}  // extern "C"

}  // namespace TALVOR::KIVAN::DB
