#include "access/record_close.h"

#include "host/factory_registry.h"
#include "host/object_store.h"

namespace TALVOR::KIVAN::DB::detail {

void DestroyFreeObject(YrObj* object) {
  if (YrFactory* factory = YrFactoryRegistry::Lookup(object->GetModule(), object->GetType())) {
    factory->Delete(object);
  } else {
    YrObjectStore::GetInstance().Remove(object);
  }
}

void CloseRecordObject(int index, YrObj* object, YrObjData* data) {
  if (IsValidIndex(index) && !IsActiveCaeIdx(index)) return;
  ReleaseRecordObject(index, object, data);
}

}  // namespace TALVOR::KIVAN::DB::detail
