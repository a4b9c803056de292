// The invariant: while tracking is on, nothing that a snapshot shares is changed in place; tracked
// or not, nothing that a type's defaults share (see YrSharedMap::MarkDefaults) is. With tracking
// off a change to what a snapshot shares is made in place, and the snapshot sees it.
//
// Sharing has two levels, a map's array and the containers behind its entries, and each level
// counts its owners. A step copies by those counts, not by the change record. So it copies nothing
// when the host took no snapshot, and it copies again when the host took one in the middle of a
// change set. The record only tells whether the change set is open. A copy of an array of
// defaults is deep, so that no container behind it is ever shared: for them the first level is
// the only one.

#include "store/field_store.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

template <typename Map>
void UnshareField(Map& map, std::uint32_t id) {
  map.Unshare();
  map.Find(id)->Unshare();
}

// With tracking off, `copy` runs only where the map shares the array of a type's defaults, and
// nothing is recorded; otherwise the change state's rule applies.
template <typename Map, typename Copy, typename Record>
YrCopyStep RunStep(YrChangeState& state, const Map& map, Copy copy, Record record) {
  if (!state.IsEnabled()) {
    if (map.SharesDefaults()) copy();
    return {false, 0};
  }
  return state.RunCopyStep([&] {
    copy();
    record();
  });
}

}  // namespace

YrWholeMap YrFieldStore::ValuesMap() const {
  return side() == YrSide::kExternal ? YrWholeMap::kExternalValues : YrWholeMap::kInternalValues;
}

YrCopyStep YrFieldStore::CopyOnWriteValues() {
  return RunStep(
      *state(), values(), [this] { values().Unshare(); },
      [this] { state()->RecordMapCopy(ValuesMap()); });
}

YrValue* YrFieldStore::DataForChange(std::uint32_t id) {
  YrValue* field = values().Find(id);
  if (!field || field->Code() != YR_TYPE_DATA) {
    AlertCaeDbError();  // As a failed step does.
    return nullptr;
  }
  const auto copy = [&] {
    values().Unshare();
    field = values().Find(id);  // A copy of the map holds its entries elsewhere.
    field->Unshare();
  };
  const YrCopyStep step =
      RunStep(*state(), values(), copy, [&] { state()->RecordDataCopy(side(), id); });
  return step.failed ? nullptr : field;
}

YrCopyStep YrFieldStore::CopyOnWriteGroup(std::uint32_t id) {
  if (!HasGroup(id)) return YrCopyStep::Fail();
  return RunStep(
      *state(), groups(), [&] { UnshareField(groups(), id); },
      [&] { state()->RecordGroupCopy(side(), id); });
}

YrCopyStep YrFieldStore::CopyOnWriteGroupData(std::uint32_t id) {
  if (!HasGroupData(id)) return YrCopyStep::Fail();
  return RunStep(
      *state(), groups(), [&] { UnshareField(groups(), id); },
      [&] { state()->RecordGroupDataCopy(side(), id); });
}

int YrFieldStore::CollectHandleValues(std::vector<std::uint32_t>& ids,
                                      std::vector<YrIndexSlot>& slots) {
  if (!IsNetOpInProgress() && CopyOnWriteValues().failed) return AlertCaeDbError();
  values().VisitWhile([&](std::uint32_t id, YrValue& value) {
    YrIndexSlot slot;
    if (value.GetHandleSlot(slot)) {
      ids.push_back(id);
      slots.push_back(slot);
    }
    return true;
  });
  return 0;
}

int YrFieldStore::CollectHandleGroups(std::vector<std::uint32_t>& ids,
                                      std::vector<std::vector<std::int32_t>*>& containers) {
  // By position, because a copy-on-write step moves the entries.
  for (std::uint32_t i = 0; i < groups().size(); ++i) {
    if (groups().begin()[i].value.Code() != YR_TYPE_HANDLE) continue;
    const std::uint32_t id = groups().begin()[i].key;
    if (!IsNetOpInProgress() && CopyOnWriteGroup(id).failed) return AlertCaeDbError();
    std::vector<std::int32_t>* indices = nullptr;
    groups().begin()[i].value.GetContainer<YrHandle>(indices);
    ids.push_back(id);
    containers.push_back(indices);
  }
  return 0;
}

void YrFieldStore::UnshareHandleValues() { values().Unshare(); }

void YrFieldStore::UnshareHandleGroups() {
  for (std::uint32_t i = 0; i < groups().size(); ++i) {
    if (groups().begin()[i].value.Code() == YR_TYPE_HANDLE)
      UnshareField(groups(), groups().begin()[i].key);
  }
}

void YrFieldStore::ForgetValuesCopy() {
  if (state()->MayForgetCopies()) state()->EraseMapCopy(ValuesMap());
}

void YrFieldStore::ForgetHandleGroupCopies() {
  if (!state()->MayForgetCopies()) return;
  for (const auto& [id, group] : groups()) {
    if (group.Code() == YR_TYPE_HANDLE) state()->EraseGroupCopy(side(), id);
  }
}

}  // namespace TALVOR::KIVAN::DB::detail
