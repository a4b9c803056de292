#include "access/handle_group_steps.h"

#include <algorithm>

#include "access/refer.h"
#include "host/index_bridge.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

// 0 for a missing group: callers compare counts of a group that they have found.
std::size_t CountOf(const YrFieldStore& store, std::uint32_t field) {
  const std::vector<std::int32_t>* handles = HandlesOf(store, field);
  return handles ? handles->size() : 0;
}

bool Holds(const YrFieldStore& store, std::uint32_t field, std::uint32_t pos, std::int32_t index) {
  std::int32_t stored = kInvalidIndex;
  return store.ReadGroup<YrHandle>(field, pos, stored) == 0 && stored == index;
}

// A change that the store refused answers 0 under Escape all the same, so whether it was made is
// read from the group.
int Store(YrFieldStore store, std::uint32_t field, std::optional<std::uint32_t> pos,
          std::int32_t index) {
  return pos ? store.InsertGroup<YrHandle>(field, *pos, index)
             : store.PushbackGroup<YrHandle>(field, index);
}

// Puts removed elements back from `pos` on; the group has been changed already, so it is the
// live store's own and the steps cannot be refused but for memory.
void PutBack(YrFieldStore store, std::uint32_t field, std::uint32_t pos,
             const std::vector<std::int32_t>& indices) {
  for (std::int32_t index : indices) {
    const bool inside = pos < CountOf(store, field);
    (void)Store(store, field, inside ? std::optional<std::uint32_t>(pos) : std::nullopt, index);
    ++pos;
  }
}

bool NamesObject(std::int32_t index) { return IsEntityIdx(index) || IsHostObjIdx(index); }

}  // namespace

const std::vector<std::int32_t>* HandlesOf(const YrFieldStore& store, std::uint32_t field) {
  const std::vector<std::int32_t>* handles = nullptr;
  return store.ReadGroupAll<YrHandle>(field, handles) == 0 ? handles : nullptr;
}

int StoreCountedHandle(const YrHelperRecord& record, YrFieldStore store, std::uint32_t field,
                       std::optional<std::uint32_t> pos, std::int32_t index) {
  const std::vector<std::int32_t>* handles = HandlesOf(store, field);
  // What the store refuses anyway is refused before the object is touched for its count.
  if (!handles || (pos && *pos >= handles->size())) return Store(store, field, pos, index);
  const std::size_t before = handles->size();
  YrTakenRefer taken;
  if (AddReferStep(index, &taken).failed) return record.Report();
  const int result = Store(store, field, pos, index);
  if (CountOf(store, field) != before + 1) TakeBackRefer(taken);
  return result;
}

int WriteCountedHandle(const YrHelperRecord& record, YrFieldStore store, std::uint32_t field,
                       std::uint32_t pos, std::int32_t index) {
  std::int32_t current = kInvalidIndex;
  if (store.ReadGroup<YrHandle>(field, pos, current) != 0) return record.Report();
  if (current == index) return 0;
  YrTakenRefer taken;
  if (AddReferStep(index, &taken).failed) return record.Report();
  const int result = store.WriteGroup<YrHandle>(field, pos, index);
  if (!Holds(store, field, pos, index)) {
    TakeBackRefer(taken);
    return result;
  }
  if (ReleaseReferStep(current).failed) {
    (void)store.WriteGroup<YrHandle>(field, pos, current);
    TakeBackRefer(taken);
    return record.Report();
  }
  return result;
}

int RemoveCountedHandle(const YrHelperRecord& record, YrFieldStore store, std::uint32_t field,
                        std::uint32_t pos) {
  std::int32_t index = kInvalidIndex;
  if (store.ReadGroup<YrHandle>(field, pos, index) != 0) return record.Report();
  const std::size_t before = CountOf(store, field);
  const int result = store.EraseGroup(field, pos);
  if (CountOf(store, field) + 1 != before) return result;
  if (ReleaseReferStep(index).failed) {
    PutBack(store, field, pos, {index});
    return record.Report();
  }
  return result;
}

int ClearCountedHandles(const YrHelperRecord& record, YrFieldStore store, std::uint32_t field) {
  const std::vector<std::int32_t>* live = HandlesOf(store, field);
  if (!live) return record.Report();
  const std::vector<std::int32_t> indices = *live;
  std::vector<bool> named(indices.size());
  std::transform(indices.begin(), indices.end(), named.begin(), NamesObject);
  const int result = store.ClearGroup(field);
  if (CountOf(store, field) != 0) return result;
  for (std::size_t i = 0; i < indices.size(); ++i) {
    // A release before may have deleted it (one listed twice, or held by one deleted before).
    if (named[i] && !NamesObject(indices[i])) continue;
    if (ReleaseReferStep(indices[i]).failed) {
      PutBack(store, field, 0, {indices.begin() + i, indices.end()});
      return record.Report();
    }
  }
  return result;
}

}  // namespace TALVOR::KIVAN::DB::detail
