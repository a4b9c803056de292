// The fields of one field space of one object, with the typed operations on them. A field is a
// scalar, byte data, a group, or a group of byte data; a snapshot of the store shares them all.

#pragma once

#include <cstdint>
#include <vector>

#include "store/change_state.h"
#include "store/group.h"
#include "store/kinds.h"
#include "store/shared_map.h"
#include "store/value.h"

namespace TALVOR::KIVAN::DB::detail {

struct YrDefaultDesc;

// The fields of one field space as a block holds them: scalars and byte data share one map, groups
// of all kinds the other; each by ascending id. The operations are those of a YrFieldStore on them.
struct YrFieldMaps {
  using ValueMap = YrSharedMap<std::uint32_t, YrValue>;
  using GroupMap = YrSharedMap<std::uint32_t, YrGroup>;

  YrFieldMaps() = default;
  // Shares the fields of `shared`, as SnapshotTo does.
  YrFieldMaps(const YrFieldMaps& shared, YrSnapshotTag)
      : values(shared.values), groups(shared.groups) {}
  YrFieldMaps(const YrFieldMaps&) = delete;
  YrFieldMaps& operator=(const YrFieldMaps&) = delete;

  // Both replace the target's fields and record nothing.
  void DeepCopyTo(YrFieldMaps& target) const;
  void SnapshotTo(YrFieldMaps& target) const {
    target.values = values;
    target.groups = groups;
  }

  ValueMap values;
  GroupMap groups;
};

// A view of one side's maps with the change state of their block, handed out by value: a block
// keeps only the maps, so that neither of its two sides costs it a word for the state.
//
// Results are 0 or -1. A failure is silent (-1) or reported, which means AlertCaeDbError and its
// result. Every change of an existing field starts with a copy-on-write step, which reports a
// failure of its own. A failed operation changes no field and leaves `out` alone.
//
// T names the kind (see "store/kinds.h") and must be the field's own. An address that a read hands
// out is valid until that field changes or the store is destroyed.
class YrFieldStore {
 public:
  using ValueMap = YrFieldMaps::ValueMap;
  using GroupMap = YrFieldMaps::GroupMap;

  // `state` is that of the block that holds `maps`, on `side`.
  YrFieldStore(YrFieldMaps& maps, YrSide side, YrChangeState* state)
      : maps_(&maps),
        state_and_side_(reinterpret_cast<std::uintptr_t>(state) |
                        static_cast<std::uintptr_t>(side)) {}
  // A copy views the same fields.
  YrFieldStore(const YrFieldStore&) = default;
  YrFieldStore& operator=(const YrFieldStore&) = delete;

  bool HasValue(std::uint32_t id) const;
  bool HasData(std::uint32_t id) const;
  bool HasGroup(std::uint32_t id) const;
  bool HasGroupData(std::uint32_t id) const;
  bool HasField(std::uint32_t id) const;
  YrLabel FieldKind(std::uint32_t id) const;  // YR_LABEL_NONE when absent.
  YrType FieldType(std::uint32_t id) const;   // YR_TYPE_NONE when absent.

  // Both replace the target's fields and record nothing.
  void DeepCopyTo(YrFieldStore target) const { maps_->DeepCopyTo(*target.maps_); }
  void SnapshotTo(YrFieldStore target) const { maps_->SnapshotTo(*target.maps_); }

  // ---- Whole maps, for the object record

  const ValueMap& Values() const { return values(); }
  const GroupMap& Groups() const { return groups(); }

  // Replace the map. They record nothing, so they are for a store that is being filled, before
  // anyone shares it.
  void LoadValues(ValueMap&& loaded) { values() = std::move(loaded); }
  void LoadGroups(GroupMap&& loaded) { groups() = std::move(loaded); }

  // For a type's defaults, which the stores of new blocks share until they change them: see
  // YrSharedMap::MarkDefaults.
  void MarkDefaults() const {
    values().MarkDefaults();
    groups().MarkDefaults();
  }

  // ---- Single fields. Scalars fail silently; byte data reports.

  // Here rather than in a source file, so that a read costs no call of its own, nor a scalar
  // write: a new entity gets its values by the handful, each a write.
  template <typename T>
  int Read(std::uint32_t id, YrReadOut<T>& out) const {
    const YrValue* value = values().Find(id);
    return value && value->Get<T>(out) ? 0 : Refuse<T>();
  }
  template <typename T>
  int Write(std::uint32_t id, const YrElement<T>& value) {
    if constexpr (kIsData<T>) {
      return WriteData(id, value);
    } else {
      if (int result = 0; !CopyValuesForChange(result)) return result;
      YrValue* stored = values().Find(id);
      return stored && stored->Set<T>(value) ? 0 : -1;
    }
  }

  // Fails for an id that is taken, except that a scalar added over a scalar answers 0 and leaves
  // the old one.
  template <typename T>
  int AddField(std::uint32_t id, const YrElement<T>& value);

  // Write or, without such a scalar, AddField. Numbers only.
  template <typename T>
  int AutoWrite(std::uint32_t id, T value);

  // Read or, without such a scalar, the fallback. Numbers only. Here, with one look-up, as the
  // net operations read the links of their quotes so.
  template <typename T>
  int AutoRead(std::uint32_t id, T& out, T fallback) const {
    const YrValue* value = values().Find(id);
    if (value && value->Code() != YR_TYPE_DATA) return value->Get<T>(out) ? 0 : -1;
    out = fallback;
    return 0;
  }

  // ---- Groups. Kinds other than byte data fail silently; byte data reports, except for a refused
  // InsertGroup, and for InsertGroup and PushbackGroup on a missing field.

  template <typename T>
  int ReadGroup(std::uint32_t id, std::uint32_t index, YrReadOut<T>& out) const;
  template <typename T>
  int ReadGroupAll(std::uint32_t id, const YrContainer<T>*& out) const;
  template <typename T>
  int WriteGroup(std::uint32_t id, std::uint32_t index, const YrElement<T>& value);
  template <typename T>
  int InsertGroup(std::uint32_t id, std::uint32_t index, const YrElement<T>& value);
  template <typename T>
  int PushbackGroup(std::uint32_t id, const YrElement<T>& value);
  template <typename T>
  int AddGroupFieldFilled(std::uint32_t id, const YrElement<T>& value, std::uint32_t count);
  template <typename T>
  int AddGroupField(std::uint32_t id, const YrElement<T>& value) {
    return AddGroupFieldFilled<T>(id, value, 1);
  }

  // ---- Groups of any kind, handles, and edits inside byte data. All report.

  int ReadGroupSize(std::uint32_t id, std::uint32_t& out) const;
  int PopbackGroup(std::uint32_t id);
  int EraseGroup(std::uint32_t id, std::uint32_t index);
  int ClearGroup(std::uint32_t id);

  int ReadHandleGroup(std::uint32_t id, const std::vector<std::int32_t>*& out) const;
  int SwapGroupHandlePos(std::uint32_t id, const std::vector<std::int32_t>& new_order);

  // Takes one reference to the object out of a handle or a handle group; fails if it holds none.
  int DropHandle(std::uint32_t id, std::int32_t object_index);

  int InsertInData(std::uint32_t id, std::uint32_t pos, const YrBytes& bytes);
  int EraseInData(std::uint32_t id, std::uint32_t pos, std::uint32_t count);
  int PushbackInData(std::uint32_t id, const YrBytes& bytes);
  int PopbackInData(std::uint32_t id, std::uint32_t count);

  int InsertInGroupData(std::uint32_t id, std::uint32_t index, std::uint32_t pos,
                        const YrBytes& bytes);
  int EraseInGroupData(std::uint32_t id, std::uint32_t index, std::uint32_t pos,
                       std::uint32_t count);
  int PushbackInGroupData(std::uint32_t id, std::uint32_t index, const YrBytes& bytes);
  int PopbackInGroupData(std::uint32_t id, std::uint32_t index, std::uint32_t count);

  // Adds the field that a registered default describes. False only for a descriptor with an invalid
  // kind or shape: an id that is taken keeps its field.
  bool ApplyDefault(std::uint32_t id, const YrDefaultDesc& desc);

  // ---- Copy-on-write. The steps for one field fail when there is no such field.

  YrCopyStep CopyOnWriteValues();
  YrCopyStep CopyOnWriteGroup(std::uint32_t id);
  YrCopyStep CopyOnWriteGroupData(std::uint32_t id);

  // Append every stored handle by ascending id, for rewriting in place. Outside a net operation
  // they copy first. The addresses are valid only until the next change of the store.
  int CollectHandleValues(std::vector<std::uint32_t>& ids, std::vector<YrIndexSlot>& slots);
  int CollectHandleGroups(std::vector<std::uint32_t>& ids,
                          std::vector<std::vector<std::int32_t>*>& containers);

  // Copy what a snapshot shares of the single handles (the whole value map) or of the handle
  // groups, and record nothing: for a rewrite in place while a net operation runs, when the
  // collectors take no copy-on-write step.
  void UnshareHandleValues();
  void UnshareHandleGroups();

  // Take the collectors' copies out of the record, so that they do not pass for a user's change.
  void ForgetValuesCopy();
  void ForgetHandleGroupCopies();

 private:
  template <typename T>
  YrCopyStep CopyOnWriteGroupOf(std::uint32_t id) {
    return kIsData<T> ? CopyOnWriteGroupData(id) : CopyOnWriteGroup(id);
  }

  // The byte-data field after its copy-on-write step, found once unless the step moved it; null,
  // with the step's alert, when there is no such field or the step is refused.
  YrValue* DataForChange(std::uint32_t id);

  // A copy-on-write step, then edit(field); each failure is reported.
  template <typename Edit>
  int EditData(std::uint32_t id, Edit edit) {
    YrValue* field = DataForChange(id);
    return field && edit(*field) ? 0 : AlertCaeDbError();
  }
  template <typename Edit>
  int EditGroup(std::uint32_t id, Edit edit) {
    return !CopyOnWriteGroup(id).failed && edit(*groups().Find(id)) ? 0 : AlertCaeDbError();
  }
  template <typename Edit>
  int EditGroupData(std::uint32_t id, Edit edit) {
    return !CopyOnWriteGroupData(id).failed && edit(*groups().Find(id)) ? 0 : AlertCaeDbError();
  }

  template <typename Edit>
  int EditAnyGroup(std::uint32_t id, Edit edit);

  int WriteData(std::uint32_t id, const YrBytes& bytes);

  // The failure of an operation that reports for byte data only.
  template <typename T>
  static int Refuse() {
    return kIsData<T> ? AlertCaeDbError() : -1;
  }

  YrWholeMap ValuesMap() const;

  // The copy-on-write step of a scalar change, false when the change must not go ahead (`result`
  // then holds the answer). The check of tracking is inline, as an entity being made is not tracked
  // and each of its writes asks. With tracking off the change is made in place: the values of a
  // block are never shared with its type's defaults, which the factory copies for each new block.
  bool CopyValuesForChange(int& result) {
    if (!state()->IsEnabled()) return true;
    const YrCopyStep step = CopyOnWriteValues();
    result = step.result;
    return !step.failed;
  }

  // The change state, with the side in its low bit: a side of its own would cost the view a word.
  YrChangeState* state() const {
    return reinterpret_cast<YrChangeState*>(state_and_side_ & ~std::uintptr_t{1});
  }
  YrSide side() const { return static_cast<YrSide>(state_and_side_ & 1); }

  ValueMap& values() { return maps_->values; }
  const ValueMap& values() const { return maps_->values; }
  GroupMap& groups() { return maps_->groups; }
  const GroupMap& groups() const { return maps_->groups; }

  // Two words, so that a view passes in registers.
  static_assert(alignof(YrChangeState) > 1, "a change state leaves its low bit free");
  YrFieldMaps* maps_;
  std::uintptr_t state_and_side_;
};

}  // namespace TALVOR::KIVAN::DB::detail
