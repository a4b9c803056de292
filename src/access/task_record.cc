/*
 * Opens a stored task or makes a free one; a failure is reported, so users must test that the
 * record is open.
 */
#include "access/task_record.h"

#include "host/factory_registry.h"
#include "host/index_bridge.h"

namespace TALVOR::KIVAN::DB::detail {

YrTaskRecord::YrTaskRecord(int stored) {
  index = stored;
  if (!OpenTaskObj(index, object)) {
    Report();
    return;
  }
  data = object->GetData();
  if (!data->GetChangeState().IsStarted()) data->GetChangeState().Begin();
}

YrTaskRecord::YrTaskRecord() {
  YrFactoryTask* factory = YrFactoryRegistry::GetInstance().TaskFactory();
  YrObj* made = factory ? factory->CreateWithDefaults() : nullptr;
  object = dynamic_cast<YrObjTask*>(made);
  // An object of another kind goes back to its factory, as the object store would otherwise keep
  // it.
  if (made && !object) factory->Delete(made);
  data = object ? object->GetData() : nullptr;
  if (!data) Report();
}

}  // namespace TALVOR::KIVAN::DB::detail
