// What the access records of entities, the root and tasks do when they close: give back the use
// count that opening took, and destroy an object that was never saved.

#pragma once

#include "host/index_bridge.h"
#include "host/obj.h"
#include "store/kinds.h"

namespace TALVOR::KIVAN::DB::detail {

// `index` is the record's: valid for a stored object, 0 or -1 for a free one. A stored object
// whose block is gone or inactive is left alone, since it may have been destroyed with the block.
void CloseRecordObject(int index, YrObj* object, YrObjData* data);

// Through the factory of its own type; after Exit there is none, and the store destroys it.
void DestroyFreeObject(YrObj* object);

// Ends a change set unless another accessor holds the object, gives back the use count, and
// destroys the object when it was never saved.
inline void ReleaseRecordObject(int index, YrObj* object, YrObjData* data) {
  if (data) {
    data->GetChangeState().ResetCopies();
    ReleaseObj(object);
  }
  if (!IsValidIndex(index) && object) DestroyFreeObject(object);
}

// The same for a record that watches its object, and so holds none once it is gone: the host is
// asked only whether the block is inactive. Inline, as every access object ends here.
inline void CloseWatchedObject(int index, YrObj* object, YrObjData* data) {
  if (!object || (IsValidIndex(index) && IsInactiveIdx(index))) return;
  ReleaseRecordObject(index, object, data);
}

}  // namespace TALVOR::KIVAN::DB::detail
