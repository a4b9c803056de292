#include "access/refer.h"

#include <optional>

#include "access/error_report.h"
#include "access/open_guard.h"
#include "host/net_delete.h"
#include "host/net_run_scope.h"
#include "host/orra/net_run.h"
#include "store/system_fields.h"
#include "store/type_key.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

constexpr std::uint32_t kOwned = 0xFFFFFFFF;  // Held by one field, as a copyable-only entity.

YrReferStep Failed(int index, std::uint32_t module = kUnknownId, std::uint32_t type = kUnknownId) {
  return {true, YrDbErrorReport(index, module, type)};
}

YrReferStep FailedOn(int index, const YrEntityData& data) {
  return Failed(index, data.Header().Module(), data.Header().Type());
}

constexpr YrReferStep kDone = {false, 0};

// None when the entity cannot take one more reference. A count that is full is refused rather
// than carried into the owned mark or round to 0, either of which would let the next release
// delete an entity that is still referenced.
std::optional<std::uint32_t> RaisedCount(std::uint32_t count, std::uint32_t flags) {
  if (flags & (kReferable | kGlobalReferable)) {
    if (count >= kOwned - 1) return std::nullopt;
    return count + 1;
  }
  if (count == 0 && (flags & kCopyable)) return kOwned;
  return std::nullopt;
}

YrReferStep RaiseCount(YrOpenedEntity& entity, YrTakenRefer* taken) {
  YrEntityData& data = *entity.object->GetData();
  const std::uint32_t count = data.ReadRefCount();
  const std::optional<std::uint32_t> raised = RaisedCount(count, data.ReadFlags());
  if (!raised || entity.object->ObjTouch() != 0 || data.WriteRefCount(*raised) != 0) {
    return FailedOn(entity.index, data);
  }
  if (taken) *taken = {entity.index, true, *raised == kOwned};
  return kDone;
}

// Clears the object pointer when the entity is deleted.
YrReferStep LowerCount(YrOpenedEntity& entity) {
  YrEntityData& data = *entity.object->GetData();
  const std::uint32_t count = data.ReadRefCount();
  if (IsLastReference(count) && IsBeingWritten(data)) return FailedOn(entity.index, data);
  if (entity.object->ObjTouch() != 0) return FailedOn(entity.index, data);
  if (!IsLastReference(count)) {
    return data.WriteRefCount(count - 1) == 0 ? kDone : FailedOn(entity.index, data);
  }
  if (NetDeleteEntity(entity.index) != 0) return FailedOn(entity.index, data);
  entity.object = nullptr;
  return kDone;
}

// Runs change(entity) on the entity held open, and reports a use count that could not be given
// back after a change that succeeded. An index that opens as no entity gets not_entity(), which
// spares the usual case, an entity, a look-up of its kind before the open.
template <typename Change, typename NotEntity>
YrReferStep ChangeEntity(int index, Change change, NotEntity not_entity) {
  YrOpenedEntity entity{index};
  YrReferStep step = kDone;
  {
    const YrOpenGuard guard(GuardOpenObject{entity}, GuardCloseObject{entity});
    if (!entity.object) return IsEntityIdx(index) ? Failed(index) : not_entity();
    step = change(entity);
  }
  if (!step.failed && entity.object && !entity.released) return Failed(index);
  return step;
}

// The count once the taken reference is given back; none when it is no longer there to take.
std::optional<std::uint32_t> CountWithout(const YrTakenRefer& taken, std::uint32_t count) {
  if (taken.owned) return count == kOwned ? std::optional<std::uint32_t>(0) : std::nullopt;
  if (count == 0 || count == kOwned) return std::nullopt;
  return count - 1;
}

}  // namespace

bool IsLastReference(std::uint32_t count) { return count == 0 || count == 1 || count == kOwned; }

YrReferStep AddReferStep(int index, YrTakenRefer* taken) {
  if (!IsValidIndex(index)) return kDone;
  return ChangeEntity(
      index, [taken](YrOpenedEntity& entity) { return RaiseCount(entity, taken); },
      [index] { return IsHostObjIdx(index) ? kDone : Failed(index); });
}

YrReferStep ReleaseReferStep(int index) {
  if (!IsValidIndex(index)) return kDone;
  // The host deletes its own object once no field holds it; it keeps no count for the library.
  return ChangeEntity(index, LowerCount, [index] {
    if (!IsHostObjIdx(index)) return Failed(index);
    return YrOmNetDelIdx(index) == 0 ? kDone : Failed(index);
  });
}

void TakeBackRefer(const YrTakenRefer& taken) {
  if (!taken.counted) return;
  YrOpenedEntity entity{taken.index};
  const YrOpenGuard guard(GuardOpenObject{entity}, GuardCloseObject{entity});
  if (!entity.object) return;
  YrEntityData& data = *entity.object->GetData();
  const std::optional<std::uint32_t> lowered = CountWithout(taken, data.ReadRefCount());
  if (lowered && entity.object->ObjTouch() == 0) data.WriteRefCount(*lowered);
}

int AddRefer(int index) { return AddReferStep(index).result; }

int ReleaseRefer(int index) { return ReleaseReferStep(index).result; }

}  // namespace TALVOR::KIVAN::DB::detail
