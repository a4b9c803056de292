// A data block's maps from keys to host object groups: by type for the lists of the root and the
// tasks, by geometry key for a task's geometry. The host keeps the members, behind the object-group
// operations of "store/host_hooks.h".

#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "store/change_state.h"
#include "store/host_hooks.h"
#include "store/shared_map.h"
#include "store/type_key.h"

namespace TALVOR::KIVAN::DB::detail {

constexpr YrID kNoGroup = 0xFFFFFFFF;  // The key's group is made with its first member.

// Failures go through AlertCaeDbError and leave the out values alone. Each holder finds the change
// state of its block in its own way (see the two below).
template <typename Key, YrWholeMap kRecordedAs>
class YrGroupIdMap {
 public:
  YrGroupIdMap() = default;
  YrGroupIdMap(const YrGroupIdMap&) = delete;
  YrGroupIdMap& operator=(const YrGroupIdMap&) = delete;

  // Both copy the group ids, not the groups.
  void DeepCopyTo(YrGroupIdMap& target) const { target.ids_ = ids_.DeepCopy(); }
  void SnapshotTo(YrGroupIdMap& target) const { target.ids_ = ids_; }

  // Gives the map an array of its own when a snapshot shares it, and records nothing: for a
  // rewrite in place while a net operation runs, when no copy-on-write step is taken.
  void Unshare() { ids_.Unshare(); }

  using Map = YrSharedMap<Key, YrID>;

  const Map& Entries() const { return ids_; }

  // Replaces the map by the one given, or by the entries in any order, of which the first of a
  // key stays. Records nothing, so it is for a block that is being filled.
  void Load(Map&& ids) { ids_ = std::move(ids); }
  void Load(std::vector<typename Map::Entry>&& entries) { ids_ = Map::Load(std::move(entries)); }

 protected:
  // Shares the array of `shared`, as SnapshotTo does.
  YrGroupIdMap(const YrGroupIdMap& shared, YrSnapshotTag) : ids_(shared.ids_) {}
  ~YrGroupIdMap() = default;

  YrCopyStep CopyOnWriteIn(YrChangeState& state) {
    return state.RunCopyStep([&] {
      ids_.Unshare();
      state.RecordMapCopy(kRecordedAs);
    });
  }

  static void ForgetCopyIn(YrChangeState& state) {
    if (state.MayForgetCopies()) state.EraseMapCopy(kRecordedAs);
  }

  // Requires the copy-on-write step.
  int AddMember(Key key, int index);

  // Hands out the stored ids by ascending key, for rewriting in place until the next AddObject.
  template <typename AppendKey>
  int CollectIn(YrChangeState& state, AppendKey append_key, std::vector<YrID*>& ids) {
    if (!IsNetOpInProgress() && CopyOnWriteIn(state).failed) return AlertCaeDbError();
    for (auto&& [key, id] : ids_) {
      append_key(key);
      ids.push_back(&id);
    }
    return 0;
  }

  const Map& Ids() const { return ids_; }

 private:
  Map ids_;
};

// Every block has one, and it keeps no pointer to the block's change state: it lives right behind
// that state in a YrTrackedGeomGroups, and finds it from its own address.
class YrGeomGroupMap : public YrGroupIdMap<std::uint32_t, YrWholeMap::kGeomGroups> {
 public:
  YrCopyStep CopyOnWrite() { return CopyOnWriteIn(State()); }
  // Takes a collector's copy out of the change record.
  void ForgetCopy() { ForgetCopyIn(State()); }

  int AddObject(std::uint32_t key, int index);
  int CollectIds(std::vector<std::uint32_t>& keys, std::vector<YrID*>& ids);

 private:
  friend struct YrTrackedGeomGroups;  // The only place where one is made.
  YrGeomGroupMap() = default;
  YrGeomGroupMap(const YrGeomGroupMap& shared, YrSnapshotTag tag) : YrGroupIdMap(shared, tag) {}

  YrChangeState& State();
};

// Roots and tasks only.
class YrObjectGroupMap : public YrGroupIdMap<YrTypeKey, YrWholeMap::kObjectGroups> {
 public:
  // `state` is that of the block that holds the map.
  explicit YrObjectGroupMap(YrChangeState* state) : state_(state) {}
  // Shares the array of `shared`.
  YrObjectGroupMap(const YrObjectGroupMap& shared, YrChangeState* state, YrSnapshotTag tag)
      : YrGroupIdMap(shared, tag), state_(state) {}

  YrCopyStep CopyOnWrite() { return CopyOnWriteIn(*state_); }
  void ForgetCopy() { ForgetCopyIn(*state_); }

  // Files an object of this library in the group of its own type.
  int AddObject(int index);

  // A type without a group has no members: only GetNth and GetPos fail for it. GetAll empties
  // `members` in any case.
  int GetAll(std::uint32_t module, std::uint32_t type, std::vector<int>& members) const;
  int GetNth(std::uint32_t module, std::uint32_t type, std::uint32_t n, int& index) const;
  int GetPos(std::uint32_t module, std::uint32_t type, int index, int& position) const;
  int GetSize(std::uint32_t module, std::uint32_t type) const;

  // These append, by ascending key.
  int ListKeys(std::vector<std::uint32_t>& modules, std::vector<std::uint32_t>& types) const;
  int ListGroups(std::vector<std::uint32_t>& modules, std::vector<std::uint32_t>& types,
                 std::vector<YrID>& ids) const;
  int CollectIds(std::vector<std::uint32_t>& modules, std::vector<std::uint32_t>& types,
                 std::vector<YrID*>& ids);

 private:
  YrID GroupOf(std::uint32_t module, std::uint32_t type) const;

  YrChangeState* state_;
};

// A block's change state with its geometry map right behind it.
struct YrTrackedGeomGroups {
  explicit YrTrackedGeomGroups(bool tracking) : state(tracking) {}
  // A tracked state of its own, and the geometry map of `shared`, shared.
  YrTrackedGeomGroups(const YrTrackedGeomGroups& shared, YrSnapshotTag tag)
      : state(/*enabled=*/true), groups(shared.groups, tag) {}

  YrChangeState state;
  YrGeomGroupMap groups;
};

inline YrChangeState& YrGeomGroupMap::State() {
  static_assert(std::is_standard_layout_v<YrTrackedGeomGroups>, "the map's offset is fixed");
  auto* tracked = reinterpret_cast<YrTrackedGeomGroups*>(reinterpret_cast<char*>(this) -
                                                         offsetof(YrTrackedGeomGroups, groups));
  return tracked->state;
}

}  // namespace TALVOR::KIVAN::DB::detail
