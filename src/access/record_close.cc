#include "access/record_close.h"

#include "host/factory_registry.h"
#include "host/index_bridge.h"
#include "host/object_store.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

// Through the factory of its own type; after Exit there is none, and the store destroys it.
void DestroyFreeObject(YrObj* object) {
  if (YrFactory* factory = YrFactoryRegistry::Lookup(object->GetModule(), object->GetType())) {
    factory->Delete(object);
  } else {
    YrObjectStore::GetInstance().Remove(object);
  }
}

void Release(int index, YrObj* object, YrObjData* data) {
  if (data) {
    data->GetChangeState().ResetCopies();
    ReleaseObj(object);
  }
  if (!IsValidIndex(index) && object) DestroyFreeObject(object);
}

}  // namespace

void CloseRecordObject(int index, YrObj* object, YrObjData* data) {
  if (IsValidIndex(index) && !IsActiveCaeIdx(index)) return;
  Release(index, object, data);
}

void CloseWatchedObject(int index, YrObj* object, YrObjData* data) {
  if (!object || (IsValidIndex(index) && IsInactiveIdx(index))) return;
  Release(index, object, data);
}

}  // namespace TALVOR::KIVAN::DB::detail
