// Turns a free object, one that a factory has made in memory, into a block of the active part.
// Nothing here shows a message.

#pragma once

#include "host/obj.h"
#include "host/orra/object_manager.h"
#include "store/type_key.h"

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

// The type of the block that was made last, while that block is alive and still has the object it
// was made with: a new block is nearly always filed in its list at once, and the host need not be
// asked again what it is. False when the index names any other block, or when the host cannot
// tell; the caller then asks the host as for any index.
bool TypeOfBlockMadeLast(int index, YrTypeKey& key);

// The object is being destroyed: it is no longer the one of the block made last, even where a new
// object comes to the same address.
void ForgetBlockMadeLast(const YrDbBaseObj* object);

}  // namespace TALVOR::KIVAN::DB::detail
