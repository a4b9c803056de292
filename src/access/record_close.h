// What the access records of entities, the root and tasks do when they close: give back the use
// count that opening took, and destroy an object that was never saved.

#pragma once

#include "host/obj.h"

namespace TALVOR::KIVAN::DB::detail {

// `index` is the record's: valid for a stored object, 0 or -1 for a free one. A stored object
// whose block is gone or inactive is left alone, since it may have been destroyed with the block.
void CloseRecordObject(int index, YrObj* object, YrObjData* data);

// The same for a record that watches its object, and so holds none once it is gone: the host is
// asked only whether the block is inactive.
void CloseWatchedObject(int index, YrObj* object, YrObjData* data);

}  // namespace TALVOR::KIVAN::DB::detail
