// Turns a free object, one that a factory has made in memory, into a block of the active part.
// Nothing here shows a message.

#pragma once

#include "host/obj.h"
#include "host/orra/object_manager.h"

namespace TALVOR::KIVAN::DB::detail {

// On success the data has moved to the block's own object, the free object is destroyed, and
// `object` points at the block's. On failure the free object stays the caller's.
bool PersistEntityObj(YrObjEntity*& object, YrObjHandle* handle);
bool PersistRootObj(YrObjRoot*& object, YrObjHandle* handle);
bool PersistTaskObj(YrObjTask*& object, YrObjHandle* handle);

// The same, giving the block's index. A failure leaves `index` alone.
bool SaveEntityObj(YrObjEntity*& object, int& index);
bool SaveRootObj(YrObjRoot*& object, int& index);
bool SaveTaskObj(YrObjTask*& object, int& index);

}  // namespace TALVOR::KIVAN::DB::detail
