#include "access/root_record.h"

#include "host/factory_registry.h"
#include "host/index_bridge.h"
#include "host/orra/application.h"
#include "host/persist.h"
#include "store/system_fields.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

// -1 on failure; a root that cannot be made a block is destroyed again.
int MakeRoot() {
  YrFactoryRoot* factory = YrFactoryRegistry::GetInstance().RootFactory();
  auto* root = factory ? static_cast<YrObjRoot*>(factory->CreateWithDefaults()) : nullptr;
  if (!root) return kInvalidIndex;
  int index = kInvalidIndex;
  if (!SaveRootObj(root, index)) {
    factory->Delete(root);
    return kInvalidIndex;
  }
  return index;
}

}  // namespace

YrRootLookup FindOrCreateRoot() {
  const int index = YrDbRootPart::GetRootCAEIdx();
  if (IsValidIndex(index) || !YrDbRootPart::IsInCAEEnvironment()) return {index, false};
  const int made = MakeRoot();
  // A root that the host does not take stays in the part, unused.
  if (made == kInvalidIndex || YrDbRootPart::SetRootCAEIdx(made) != 0)
    return {kInvalidIndex, false};
  return {made, true};
}

YrRootRecord::YrRootRecord(YrRootLookup lookup) {
  index = lookup.index;
  if (index != kInvalidIndex && !Open(lookup.made)) Report();
}

bool YrRootRecord::Open(bool made) {
  if (!OpenRootObj(index, object)) return false;
  data = object->GetData();
  // Written while tracking is still off, as a part of making the root.
  if (made && data->WriteVersionNumCreated(StoredName(KivanVersionUtils::GetPelinVerNumber())) != 0)
    return false;
  YrChangeState& state = data->GetChangeState();
  if (!state.IsEnabled()) {
    state.Enable();
    state.Begin();
  }
  return true;
}

}  // namespace TALVOR::KIVAN::DB::detail
