/*
 * Files objects into host object groups and answers queries about the members. The map holds only
 * a group id for each key, and the host is asked for the members by that id. Adding takes the
 * copy-on-write step first, and AddMember then finds or makes the key's group. The member queries
 * treat a key that is absent and one whose group is still unmade alike, as kNoGroup.
 */
#include "store/group_id_map.h"

#include "store/kinds.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

void AppendKey(YrTypeKey key, std::vector<std::uint32_t>& modules,
               std::vector<std::uint32_t>& types) {
  modules.push_back(ModuleOf(key));
  types.push_back(TypeOf(key));
}

}  // namespace

template <typename Key, YrWholeMap kRecordedAs>
int YrGroupIdMap<Key, kRecordedAs>::AddMember(Key key, int index) {
  // Relies on Insert leaving an existing entry alone; otherwise a key's second member would lose
  // the group of the first.
  ids_.Insert(key, kNoGroup);
  YrID& group = *ids_.Find(key);
  // A group that the host refused to make stays unmade, for the next member to try again.
  if (group == kNoGroup) {
    YrID created = kNoGroup;
    if (!CreateObjectGroup(created)) return AlertCaeDbError();
    group = created;
  }
  // If the host refuses the member, a group just made stays in the map for the next one.
  return InsertIntoObjectGroup(group, index) ? 0 : AlertCaeDbError();
}

int YrGeomGroupMap::AddObject(std::uint32_t key, int index) {
  // A bad index is turned away before the step, so it causes neither a copy nor a record.
  if (!IsValidIndex(index) || CopyOnWrite().failed) return AlertCaeDbError();
  return AddMember(key, index);
}

int YrGeomGroupMap::CollectIds(std::vector<std::uint32_t>& keys, std::vector<YrID*>& ids) {
  return CollectIn(State(), [&](std::uint32_t key) { keys.push_back(key); }, ids);
}

int YrObjectGroupMap::AddObject(int index) {
  if (CopyOnWrite().failed) return AlertCaeDbError();
  YrTypeKey key = 0;
  return GetObjectType(index, key) ? AddMember(key, index) : AlertCaeDbError();
}

YrID YrObjectGroupMap::GroupOf(std::uint32_t module, std::uint32_t type) const {
  const YrID* id = Ids().Find(TypeKey(module, type));
  return id ? *id : kNoGroup;
}

int YrObjectGroupMap::GetAll(std::uint32_t module, std::uint32_t type,
                             std::vector<int>& members) const {
  members.clear();
  const YrID group = GroupOf(module, type);
  if (group == kNoGroup || ListObjectGroup(group, members)) return 0;
  // A failed listing may have left some members behind, and callers must not see a partial list.
  members.clear();
  return AlertCaeDbError();
}

int YrObjectGroupMap::GetNth(std::uint32_t module, std::uint32_t type, std::uint32_t n,
                             int& index) const {
  const YrID group = GroupOf(module, type);
  // Zero means no such member, so one test covers both an unmade group and a failed lookup, and
  // `index` keeps its old value.
  const int member = group == kNoGroup ? 0 : NthOfObjectGroup(group, n);
  if (member == 0) return AlertCaeDbError();
  index = member;
  return 0;
}

int YrObjectGroupMap::GetPos(std::uint32_t module, std::uint32_t type, int index,
                             int& position) const {
  const YrID group = GroupOf(module, type);
  return group != kNoGroup && FindInObjectGroup(group, index, position) ? 0 : AlertCaeDbError();
}

int YrObjectGroupMap::GetSize(std::uint32_t module, std::uint32_t type) const {
  const YrID group = GroupOf(module, type);
  return group == kNoGroup ? 0 : ObjectGroupSize(group);
}

int YrObjectGroupMap::ListKeys(std::vector<std::uint32_t>& modules,
                               std::vector<std::uint32_t>& types) const {
  for (const auto& entry : Ids()) AppendKey(entry.key, modules, types);
  return 0;
}

int YrObjectGroupMap::ListGroups(std::vector<std::uint32_t>& modules,
                                 std::vector<std::uint32_t>& types, std::vector<YrID>& ids) const {
  // A key whose group is unmade is listed too, with kNoGroup as its id.
  for (const auto& entry : Ids()) ids.push_back(entry.value);
  return ListKeys(modules, types);
}

// The pointers lead into the map's array. While a net operation runs no step is taken, so Unshare
// has to come before this call, not after it.
int YrObjectGroupMap::CollectIds(std::vector<std::uint32_t>& modules,
                                 std::vector<std::uint32_t>& types, std::vector<YrID*>& ids) {
  return CollectIn(*state_, [&](YrTypeKey key) { AppendKey(key, modules, types); }, ids);
}

}  // namespace TALVOR::KIVAN::DB::detail
