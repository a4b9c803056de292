// The host object groups and the object types that the store's group-id maps ask of the host.

#include <limits>

#include "host/index_bridge.h"
#include "host/orra/object_manager.h"
#include "host/persist.h"
#include "store/group_id_map.h"
#include "store/host_hooks.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

// The host names a group by its object index, which is positive.
int HostId(YrID group) { return static_cast<int>(group); }

}  // namespace

bool CreateObjectGroup(YrID& group) {
  int created = HostId(kNoGroup);
  if (YrOmObjGrpHeadCreate(&created) != 0) return false;
  group = static_cast<YrID>(created);
  return true;
}

bool InsertIntoObjectGroup(YrID group, std::int32_t index) {
  return YrOmObjGrpIns(HostId(group), index) == 0;
}

bool ListObjectGroup(YrID group, std::vector<std::int32_t>& members) {
  return YrOmObjGrpGet(HostId(group), &members) == 0;
}

bool FindInObjectGroup(YrID group, std::int32_t index, std::int32_t& position) {
  int found = -1;
  if (YrOmObjGrpElemPos(HostId(group), index, &found) != 0) return false;
  position = found;
  return true;
}

std::int32_t NthOfObjectGroup(YrID group, std::uint32_t n) {
  // The host counts members in an int; no group has more than that.
  if (n > static_cast<std::uint32_t>(std::numeric_limits<int>::max())) return 0;
  return YrOmObjGrpNth(HostId(group), static_cast<int>(n));
}

std::int32_t ObjectGroupSize(YrID group) { return YrOmObjGrpSize(HostId(group)); }

bool GetObjectType(std::int32_t index, YrTypeKey& key) {
  if (TypeOfBlockMadeLast(index, key)) return true;
  std::uint32_t module = kUnknownId, type = kUnknownId;
  if (!GetIdxClass(index, &module, &type)) return false;
  if (TypeKey(module, type) != kFallbackKey) {
    key = TypeKey(module, type);
    return true;
  }
  YrObjEntity* entity = nullptr;
  if (!GetEntityObj(index, &entity)) return false;
  key = TypeKey(entity->GetModule(), entity->GetType());
  return true;
}

}  // namespace TALVOR::KIVAN::DB::detail
