/*
 * Binds a record to one object, new or stored, and lets go of it again. Making and opening both go
 * through Hold, which sets the object and its data block together and moves the watch along, so
 * the two cannot disagree about being open.
 */
#include "access/helper_record.h"

#include "access/error_report.h"
#include "host/factory_registry.h"
#include "host/index_bridge.h"

namespace TALVOR::KIVAN::DB::detail {

void YrHelperRecord::MakeNew(std::uint32_t new_module, std::uint32_t new_type) {
  module = new_module;
  type = new_type;
  YrFactoryEntity* factory = YrFactoryRegistry::GetInstance().FindEntity(module, type);
  // Without a factory the record is not open but keeps module and type, so later reports can still
  // name them.
  Hold(factory ? static_cast<YrObjEntity*>(factory->CreateWithDefaults()) : nullptr);
}

void YrHelperRecord::Open(YrHandle stored) {
  handle = stored;
  YrObjEntity* opened = nullptr;
  if (!OpenEntityObj(handle.index, opened)) {
    YrDbErrorReport(handle.index, kUnknownId, kUnknownId);
    return;
  }
  Hold(opened);
  if (!data->GetChangeState().IsStarted()) data->GetChangeState().Begin();
  module = data->Header().Module();
  type = data->Header().Type();
}

void YrHelperRecord::Reopen() {
  if (!IsValidIndex(handle.index)) return;  // A free object has nothing to be seen afresh.
  const YrHandle reopened = IsOpen() ? handle : YrHandle{kInvalidIndex, -1, -1, -1};
  CloseWatchedObject(handle.index, object, data);
  // Cleared before Open, which returns without calling Hold when it fails; the closed object would
  // otherwise still count as open and be closed twice.
  Hold(nullptr);
  Open(reopened);
}

void YrHelperRecord::Hold(YrObjEntity* held) {
  object = held;
  data = held ? held->GetData() : nullptr;
  WatchObject(held);
}

// A save replaces the free object by the block's, and only then destroys the free one.
void YrHelperRecord::ObjectGone(YrObj* gone) {
  if (gone == object) Hold(nullptr);
}

int YrHelperRecord::Report() const { return YrDbErrorReport(handle.index, module, type); }

}  // namespace TALVOR::KIVAN::DB::detail
