// The operations on group fields, element by element, and those on handles.

#include "store/field_store.h"

#include "store/ranges.h"

namespace TALVOR::KIVAN::DB::detail {

template <typename T>
int YrFieldStore::ReadGroup(std::uint32_t id, std::uint32_t index, YrReadOut<T>& out) const {
  const YrGroup* group = groups().Find(id);
  if (group && group->Get<T>(index, out)) return 0;
  // Byte data gets this extra report only if the id has no group of byte data; a bad index in an
  // existing group goes straight to Refuse.
  if (kIsData<T> && !HasGroupData(id)) AlertReadError();
  return Refuse<T>();
}

// An empty group is a success: `out` then points at an empty container that is not the group's
// own. The caller borrows the pointer and does not own it.
template <typename T>
int YrFieldStore::ReadGroupAll(std::uint32_t id, const YrContainer<T>*& out) const {
  const YrGroup* group = groups().Find(id);
  return group && group->GetContainer<T>(out) ? 0 : Refuse<T>();
}

template <typename T>
int YrFieldStore::WriteGroup(std::uint32_t id, std::uint32_t index, const YrElement<T>& value) {
  if constexpr (kIsData<T>) {
    return EditGroupData(id, [&](YrGroup& group) { return group.Set<T>(index, value); });
  } else {
    if (const YrCopyStep step = CopyOnWriteGroup(id); step.failed) return step.result;
    // Looks the group up only after the step, because the step may give the map a new array. A
    // pointer taken earlier would still lead to the old one.
    return groups().Find(id)->Set<T>(index, value) ? 0 : -1;
  }
}

template <typename T>
int YrFieldStore::InsertGroup(std::uint32_t id, std::uint32_t index, const YrElement<T>& value) {
  if (kIsData<T> && !HasGroupData(id)) return -1;
  if (const YrCopyStep step = CopyOnWriteGroupOf<T>(id); step.failed) return step.result;
  // With three elements, `index` may be 0 to 2, and an empty group refuses them all, so its first
  // element has to come from PushbackGroup. A refusal here comes after the step, which may already
  // have copied the group.
  return groups().Find(id)->Insert<T>(index, value) ? 0 : -1;
}

template <typename T>
int YrFieldStore::PushbackGroup(std::uint32_t id, const YrElement<T>& value) {
  if (kIsData<T> && !HasGroupData(id)) return -1;
  if (const YrCopyStep step = CopyOnWriteGroupOf<T>(id); step.failed) return step.result;
  return groups().Find(id)->Pushback<T>(value) ? 0 : Refuse<T>();
}

template <typename T>
int YrFieldStore::AddGroupFieldFilled(std::uint32_t id, const YrElement<T>& value,
                                      std::uint32_t count) {
  // A count of exactly kMaxGroupSize is accepted, and a count of zero makes an empty group. One
  // check of `value` is enough, as the elements are copies of it.
  if (HasField(id) || count > kMaxGroupSize || !IsStorable<T>(value)) return Refuse<T>();
  groups().Insert(id, YrGroup(YrKind<T>(), value, count));
  return 0;
}

// The member templates above are defined in this source file, so other files can link only to the
// kinds instantiated here. A new one that they call needs a line in this list.
#define YRDB_INSTANTIATE(T)                                                                     \
  template int YrFieldStore::ReadGroup<T>(std::uint32_t, std::uint32_t, YrReadOut<T>&) const;   \
  template int YrFieldStore::ReadGroupAll<T>(std::uint32_t, const YrContainer<T>*&) const;      \
  template int YrFieldStore::WriteGroup<T>(std::uint32_t, std::uint32_t, const YrElement<T>&);  \
  template int YrFieldStore::InsertGroup<T>(std::uint32_t, std::uint32_t, const YrElement<T>&); \
  template int YrFieldStore::PushbackGroup<T>(std::uint32_t, const YrElement<T>&);              \
  template int YrFieldStore::AddGroupFieldFilled<T>(std::uint32_t, const YrElement<T>&,         \
                                                    std::uint32_t);
YRDB_FOR_EACH_KIND(YRDB_INSTANTIATE)
#undef YRDB_INSTANTIATE

int YrFieldStore::ReadGroupSize(std::uint32_t id, std::uint32_t& out) const {
  const YrGroup* group = groups().Find(id);
  if (!group) return AlertCaeDbError();
  out = group->Size();
  return 0;
}

// Changes to groups of byte data are recorded apart from those to other groups, so an edit must go
// down the path of its own kind. An id with neither is reported.
template <typename Edit>
int YrFieldStore::EditAnyGroup(std::uint32_t id, Edit edit) {
  if (HasGroup(id)) return EditGroup(id, edit);
  return HasGroupData(id) ? EditGroupData(id, edit) : AlertCaeDbError();
}

int YrFieldStore::PopbackGroup(std::uint32_t id) {
  // Fails on an empty group, whereas ClearGroup succeeds on one.
  return EditAnyGroup(id, [](YrGroup& group) { return group.Popback(1); });
}

int YrFieldStore::EraseGroup(std::uint32_t id, std::uint32_t index) {
  const auto erase = [index](YrGroup& group) { return group.Erase(index, 1); };
  if (!HasGroupData(id)) return EditAnyGroup(id, erase);
  // Here alone, a failed step on a group of byte data is not reported a second time.
  if (const YrCopyStep step = CopyOnWriteGroupData(id); step.failed) return step.result;
  return erase(*groups().Find(id)) ? 0 : AlertCaeDbError();
}

int YrFieldStore::ClearGroup(std::uint32_t id) {
  return EditAnyGroup(id, [](YrGroup& group) { return group.Clear(); });
}

int YrFieldStore::ReadHandleGroup(std::uint32_t id, const std::vector<std::int32_t>*& out) const {
  return ReadGroupAll<YrHandle>(id, out) == 0 ? 0 : AlertCaeDbError();
}

int YrFieldStore::SwapGroupHandlePos(std::uint32_t id, const std::vector<std::int32_t>& new_order) {
  if (FieldType(id) != YR_TYPE_HANDLE) return AlertCaeDbError();
  return EditGroup(id, [&](YrGroup& group) { return group.SwapHandlePos(new_order); });
}

// In a single field the reference becomes kInvalidIndex and the field stays; in a group the first
// matching element is removed and the group gets shorter.
int YrFieldStore::DropHandle(std::uint32_t id, std::int32_t object_index) {
  if (!HasValue(id)) {
    if (!HasGroup(id)) return AlertCaeDbError();
    return EditGroup(id, [&](YrGroup& group) { return group.EraseHandle(object_index); });
  }
  YrIndexSlot slot;
  // The step must come before the slot is taken: the slot leads into the map's array, and one
  // taken before a copy would write to the array that a snapshot still holds.
  if (CopyOnWriteValues().failed || !values().Find(id)->GetHandleSlot(slot))
    return AlertCaeDbError();
  // Another index in the field is another reference, and one that is still counted.
  if (slot.Load() != object_index) return AlertCaeDbError();
  slot.Store(kInvalidIndex);
  return 0;
}

}  // namespace TALVOR::KIVAN::DB::detail
