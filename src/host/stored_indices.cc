#include "host/stored_indices.h"

#include "util/scope_guard.h"
#include "util/scratch.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

using Slots = std::vector<YrIndexSlot>;

// Runs `collect` inside the frame that every part shares: a change set begun first unless a net
// operation runs or one has begun already, so that the collector's copy-on-write keeps a snapshot
// apart, and the collector's copy marks taken back at the end.
template <typename Collect, typename Forget>
int InPart(YrObjData& data, Collect collect, Forget forget) {
  YrChangeState& state = data.GetChangeState();
  const auto begin = [&state] {
    if (!IsNetOpInProgress() && !state.IsStarted()) state.Begin();
  };
  const YrScopeGuard<Forget> guard(begin, forget);
  return collect();
}

int CollectGroupIds(YrObjData& data, YrIndexPart part, Slots& slots) {
  std::vector<YrID*> ids;
  std::vector<std::uint32_t> keys, types;
  int result = 0;
  if (part == YrIndexPart::kGeomGroups) {
    YrGeomGroupMap& map = data.GetGeomGroupMap();
    result = InPart(
        data, [&] { return map.CollectIds(keys, ids); }, [&map] { map.ForgetCopy(); });
  } else if (auto* root = dynamic_cast<YrRootData*>(&data)) {
    YrObjectGroupMap& map = root->GetObjectGroupMap();
    result = InPart(
        data, [&] { return map.CollectIds(keys, types, ids); }, [&map] { map.ForgetCopy(); });
  }
  // A group id is stored unsigned; the host takes it as an index.
  for (YrID* id : ids) slots.emplace_back(id);
  return result;
}

int CollectHandles(YrObjData& data, bool external, bool groups, Slots& slots) {
  YrFieldStore store = data.SelectStore(external);
  YrScratch<std::vector<std::uint32_t>> ids;
  if (!groups) {
    return InPart(
        data, [&] { return store.CollectHandleValues(*ids, slots); },
        [&store] { store.ForgetValuesCopy(); });
  }
  YrScratch<std::vector<std::vector<std::int32_t>*>> containers;
  const int result = InPart(
      data, [&] { return store.CollectHandleGroups(*ids, *containers); },
      [&store] { store.ForgetHandleGroupCopies(); });
  for (std::vector<std::int32_t>* indices : *containers) {
    for (std::int32_t& index : *indices) slots.emplace_back(&index);
  }
  return result;
}

// The addresses are good only until the block's next change.
int CollectSlots(YrObjData& data, YrIndexPart part, Slots& slots) {
  switch (part) {
    case YrIndexPart::kGeomGroups:
    case YrIndexPart::kObjectGroups:
      return CollectGroupIds(data, part, slots);
    case YrIndexPart::kExternalHandles:
      return CollectHandles(data, true, false, slots);
    case YrIndexPart::kExternalHandleGroups:
      return CollectHandles(data, true, true, slots);
    case YrIndexPart::kInternalHandles:
      return CollectHandles(data, false, false, slots);
    case YrIndexPart::kInternalHandleGroups:
      return CollectHandles(data, false, true, slots);
  }
  return -1;
}

// A net operation's collectors take no copy-on-write step, but the host may have kept a state of
// the block meanwhile, which shares its maps and groups: a rewrite must not reach it.
void UnsharePart(YrObjData& data, YrIndexPart part) {
  switch (part) {
    case YrIndexPart::kGeomGroups:
      return data.GetGeomGroupMap().Unshare();
    case YrIndexPart::kObjectGroups:
      if (auto* root = dynamic_cast<YrRootData*>(&data)) root->GetObjectGroupMap().Unshare();
      return;
    case YrIndexPart::kExternalHandles:
    case YrIndexPart::kInternalHandles:
      return data.SelectStore(part == YrIndexPart::kExternalHandles).UnshareHandleValues();
    case YrIndexPart::kExternalHandleGroups:
    case YrIndexPart::kInternalHandleGroups:
      return data.SelectStore(part == YrIndexPart::kExternalHandleGroups).UnshareHandleGroups();
  }
}

// ---- Reading while a net operation runs: the collectors then take no copy-on-write step and
// cannot fail, and the forgetters do nothing, so the part is merely read, and read directly.

template <typename Map, typename Out>
void ReadGroupIds(const Map& map, Out& out) {
  for (const auto& entry : map.Entries()) out.push_back(static_cast<int>(entry.value));
}

template <typename Out>
void ReadHandleValues(const YrFieldStore& store, Out& out) {
  for (const auto& entry : store.Values()) {
    YrReadOut<YrHandle> index = kInvalidIndex;
    if (entry.value.Get<YrHandle>(index)) out.push_back(index);
  }
}

template <typename Out>
void ReadHandleGroups(const YrFieldStore& store, Out& out) {
  for (const auto& entry : store.Groups()) {
    const YrContainer<YrHandle>* indices = nullptr;
    if (entry.value.Code() != YR_TYPE_HANDLE || !entry.value.GetContainer<YrHandle>(indices) ||
        !indices) {
      continue;
    }
    for (int index : *indices) out.push_back(index);
  }
}

template <typename Out>
void ReadStoredIndices(const YrObjData& data, YrIndexPart part, Out& out) {
  switch (part) {
    case YrIndexPart::kGeomGroups:
      return ReadGroupIds(data.GetGeomGroupMap(), out);
    case YrIndexPart::kObjectGroups:
      if (data.Header().Kind() == YrObjKind::kEntity) return;
      if (const auto* root = dynamic_cast<const YrRootData*>(&data))
        ReadGroupIds(root->GetObjectGroupMap(), out);
      return;
    case YrIndexPart::kExternalHandles:
    case YrIndexPart::kInternalHandles:
      return ReadHandleValues(data.SelectStore(part == YrIndexPart::kExternalHandles), out);
    case YrIndexPart::kExternalHandleGroups:
    case YrIndexPart::kInternalHandleGroups:
      return ReadHandleGroups(data.SelectStore(part == YrIndexPart::kExternalHandleGroups), out);
  }
}

template <typename Out>
int CopyIndices(YrObjData& data, YrIndexPart part, Out& out) {
  if (IsNetOpInProgress()) {
    ReadStoredIndices(data, part, out);
    return 0;
  }
  YrScratch<Slots> slots;
  const int result = CollectSlots(data, part, *slots);
  for (const YrIndexSlot& slot : *slots) out.push_back(slot.Load());
  return result;
}

}  // namespace

int CopyStoredIndices(YrObjData& data, YrIndexPart part, std::vector<int>& out) {
  return CopyIndices(data, part, out);
}

int CopyStoredIndices(YrObjData& data, YrIndexPart part, YrIndexBuffer& out) {
  return CopyIndices(data, part, out);
}

bool ReadAllStoredIndices(const YrObjData& data, bool with_object_groups, YrIndexBuffer& out) {
  if (!IsNetOpInProgress()) return false;
  for (YrIndexPart part : kAllIndexParts) {
    if (part != YrIndexPart::kObjectGroups || with_object_groups) ReadStoredIndices(data, part, out);
  }
  return true;
}

int RewriteStoredIndices(YrObjData& data, YrIndexPart part,
                         const std::function<bool(int old_index, int& new_index)>& map) {
  if (IsNetOpInProgress()) UnsharePart(data, part);
  YrScratch<Slots> slots;
  const int result = CollectSlots(data, part, *slots);
  for (const YrIndexSlot& slot : *slots) {
    const int old_index = slot.Load();
    int rewritten = old_index;
    if (map(old_index, rewritten)) slot.Store(rewritten);
  }
  return result;
}

}  // namespace TALVOR::KIVAN::DB::detail
