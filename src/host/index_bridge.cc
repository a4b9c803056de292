#include "host/index_bridge.h"

#include "host/factory.h"
#include "store/type_key.h"
#include "util/catch_all.h"
#include "yrdb/messages.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

// What the host says that a handle names.
struct Identity {
  YrIdxClass idx_class;
  YrTypeKey class_key = 0;  // Of a block of this library. Otherwise 0, which is of no kind.

  bool IsCae() const { return idx_class == kCaeObject; }
  bool IsTask() const { return class_key == kTaskKey; }
  bool IsEntity() const { return class_key > kEntityKindKey; }
};

Identity Identify(YrObjHandle* handle) {
  const int host_class = HostClass(handle);
  if (host_class == -1) return {kNoObject};
  if (host_class != kOmBlockClass) return {kHostObject};

  std::int64_t family = -1, class_key = -1;
  if (CdBaseBlkGetClass(handle, &family, &class_key) != 0) return {kNoObject};
  if (family != kBlockFamily) return {kHostObject};
  return {kCaeObject, static_cast<YrTypeKey>(class_key)};
}

Identity Identify(int index) {
  YrObjHandle handle{index};
  return Identify(&handle);
}

using KindTest = bool (Identity::*)() const;

template <typename Obj>
bool Get(YrObjHandle* handle, KindTest is_of_kind, Obj** out) {
  if (!(Identify(handle).*is_of_kind)()) return false;
  Obj* object = CastFrom<Obj>(CdBaseBlkGetImplUtil(handle));
  if (object && out) *out = object;
  return object != nullptr;
}

}  // namespace

bool IsCaeFamilyIdx(int index) { return Identify(index).IsCae(); }

bool IsCaeFamilyHandle(YrObjHandle* handle) { return Identify(handle).IsCae(); }

bool IsActiveCaeIdx(int index) {
  YrObjHandle handle{index};
  return IsCaeFamilyHandle(&handle) && YrOmObjIsInactive(&handle) != 1;
}

bool IsEntityIdx(int index) { return Identify(index).IsEntity(); }

bool IsEntityHandle(YrObjHandle* handle) { return Identify(handle).IsEntity(); }

bool IsTaskIdx(int index) { return Identify(index).IsTask(); }

bool IsTaskHandle(YrObjHandle* handle) { return Identify(handle).IsTask(); }

bool IsHostObjIdx(int index) { return Identify(index).idx_class == kHostObject; }

YrIdxClass ClassifyIdx(int index) {
  if (index == kInvalidIndex) return kNoObject;
  YrObjHandle handle{index};
  if (IsCaeFamilyHandle(&handle)) {
    if (!handle.record) return kNoObject;
    if (handle.record->live != 0) return kCaeObject;
  }
  if (YrOmUpdHandle_Bin(&handle) != 0) return kNoObject;
  return IsCaeFamilyHandle(&handle) ? kCaeObject : kHostObject;
}

bool GetIdxClass(int index, std::uint32_t* module, std::uint32_t* type) {
  const Identity identity = Identify(index);
  if (!identity.IsCae()) return false;
  if (module) *module = ModuleOf(identity.class_key);
  if (type) *type = TypeOf(identity.class_key);
  return true;
}

bool IsBlockOf(int index, const YrObj* object) {
  YrObjHandle handle{index};
  return object && CdBaseBlkGetImplUtil(&handle) == object;
}

bool GetEntityObj(int index, YrObjEntity** out) {
  YrObjHandle handle{index};
  return GetEntityObjByHandle(&handle, out);
}

bool GetEntityObjByHandle(YrObjHandle* handle, YrObjEntity** out) {
  return Get(handle, &Identity::IsEntity, out);
}

bool GetTaskObjByHandle(YrObjHandle* handle, YrObjTask** out) {
  return Get(handle, &Identity::IsTask, out);
}

YrObjEntity* ReachedEntity(YrObjHandle* handle) {
  auto* entity = handle ? CastFrom<YrObjEntity>(CdBaseBlkGetImplUtil(handle)) : nullptr;
  return entity && entity->GetData() ? entity : nullptr;
}

}  // namespace TALVOR::KIVAN::DB::detail

bool TALVOR::KIVAN::DB::YrIsCaeFamily(int index) {
  return detail::CatchAll(false, [index] { return detail::IsCaeFamilyIdx(index); });
}
