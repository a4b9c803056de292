// The operations of a block's group-id maps, on the host's object groups.

#include <optional>

#include "host/index_bridge.h"
#include "host/orra/object_manager.h"
#include "store/group_id_map.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

int HostId(YrID group) { return static_cast<int>(group); }

// The type of an object of this library. Under the fallback class, only the object knows it.
std::optional<YrTypeKey> OwnTypeOf(int index) {
  std::uint32_t module = kUnknownId, type = kUnknownId;
  if (!GetIdxClass(index, &module, &type)) return std::nullopt;
  if (TypeKey(module, type) != kFallbackKey) return TypeKey(module, type);
  YrObjEntity* entity = nullptr;
  if (!GetEntityObj(index, &entity)) return std::nullopt;
  return TypeKey(entity->GetModule(), entity->GetType());
}

void AppendKey(YrTypeKey key, std::vector<std::uint32_t>& modules,
               std::vector<std::uint32_t>& types) {
  modules.push_back(ModuleOf(key));
  types.push_back(TypeOf(key));
}

}  // namespace

template <typename Key, YrWholeMap kRecordedAs>
int YrGroupIdMap<Key, kRecordedAs>::AddMember(Key key, int index) {
  ids_.Insert(key, kNoGroup);
  if (*ids_.Find(key) == kNoGroup) {
    int created = HostId(kNoGroup);
    if (YrOmObjGrpHeadCreate(&created) != 0) return AlertCaeDbError();
    *ids_.Find(key) = static_cast<YrID>(created);
  }
  return YrOmObjGrpIns(HostId(*ids_.Find(key)), index) == 0 ? 0 : AlertCaeDbError();
}

int YrGeomGroupMap::AddObject(std::uint32_t key, int index) {
  if (!IsValidIndex(index) || CopyOnWrite().failed) return AlertCaeDbError();
  return AddMember(key, index);
}

int YrGeomGroupMap::CollectIds(std::vector<std::uint32_t>& keys, std::vector<YrID*>& ids) {
  return Collect([&](std::uint32_t key) { keys.push_back(key); }, ids);
}

int YrObjectGroupMap::AddObject(int index) {
  if (CopyOnWrite().failed) return AlertCaeDbError();
  const std::optional<YrTypeKey> key = OwnTypeOf(index);
  return key ? AddMember(*key, index) : AlertCaeDbError();
}

YrID YrObjectGroupMap::GroupOf(std::uint32_t module, std::uint32_t type) const {
  const YrID* id = Ids().Find(TypeKey(module, type));
  return id ? *id : kNoGroup;
}

int YrObjectGroupMap::GetAll(std::uint32_t module, std::uint32_t type,
                             std::vector<int>& members) const {
  members.clear();
  const YrID group = GroupOf(module, type);
  if (group == kNoGroup || YrOmObjGrpGet(HostId(group), &members) == 0) return 0;
  members.clear();
  return AlertCaeDbError();
}

int YrObjectGroupMap::GetNth(std::uint32_t module, std::uint32_t type, std::uint32_t n,
                             int& index) const {
  const YrID group = GroupOf(module, type);
  const int member = group == kNoGroup ? 0 : YrOmObjGrpNth(HostId(group), static_cast<int>(n));
  if (member == 0) return AlertCaeDbError();
  index = member;
  return 0;
}

int YrObjectGroupMap::GetPos(std::uint32_t module, std::uint32_t type, int index,
                             int& position) const {
  const YrID group = GroupOf(module, type);
  int found = -1;
  if (group == kNoGroup || YrOmObjGrpElemPos(HostId(group), index, &found) != 0) {
    return AlertCaeDbError();
  }
  position = found;
  return 0;
}

int YrObjectGroupMap::GetSize(std::uint32_t module, std::uint32_t type) const {
  const YrID group = GroupOf(module, type);
  return group == kNoGroup ? 0 : YrOmObjGrpSize(HostId(group));
}

int YrObjectGroupMap::ListKeys(std::vector<std::uint32_t>& modules,
                               std::vector<std::uint32_t>& types) const {
  for (const auto& entry : Ids()) AppendKey(entry.key, modules, types);
  return 0;
}

int YrObjectGroupMap::ListGroups(std::vector<std::uint32_t>& modules,
                                 std::vector<std::uint32_t>& types, std::vector<YrID>& ids) const {
  for (const auto& entry : Ids()) ids.push_back(entry.value);
  return ListKeys(modules, types);
}

int YrObjectGroupMap::CollectIds(std::vector<std::uint32_t>& modules,
                                 std::vector<std::uint32_t>& types, std::vector<YrID*>& ids) {
  return Collect([&](YrTypeKey key) { AppendKey(key, modules, types); }, ids);
}

}  // namespace TALVOR::KIVAN::DB::detail
