// Deleting the entity of an access object. At its last reference the entity leaves the part
// through the host's net delete; while others still reference it, the reference that the access
// object's handle stands for is given back and the entity stays. When the handle was read from a
// field, that field lets go of the index in both cases, so that the reference is never given back
// twice. No lock is taken: a delete may run inside a locked write of another entity.

#include <algorithm>

#include "access/open_guard.h"
#include "access/refer.h"
#include "access/write_protocol.h"
#include "host/net_delete.h"
#include "yrdb/helper_pimpl.h"

namespace TALVOR::KIVAN::DB {

using namespace detail;

namespace {

// Results are never deleted while referenced: they report and keep their count.
constexpr std::uint32_t kResultModule = 0, kResultType = 41;

// The field of another entity that held the handle the access object was opened on. The handle
// names the owner and the field id, not the store; the store is the one whose field of that id
// holds the index, the external one when both do.
struct YrHolder {
  int owner = kInvalidIndex;  // Invalid: the handle was not read from a field.
  std::uint32_t field = 0;
  bool external = true;

  bool IsKnown() const { return IsValidIndex(owner); }
};

// As DropHandle chooses: a single value of that id before a group of it.
bool HoldsIndex(const YrFieldStore& store, std::uint32_t field, int index) {
  if (store.HasValue(field)) {
    YrReadOut<YrHandle> held = kInvalidIndex;
    return store.Read<YrHandle>(field, held) == 0 && held == index;
  }
  const std::vector<std::int32_t>* group = nullptr;
  return store.HasGroup(field) && store.ReadGroupAll<YrHandle>(field, group) == 0 && group &&
         std::find(group->begin(), group->end(), index) != group->end();
}

// False when the handle names an owner whose field no longer holds the index: its reference was
// given back already, and giving it back again would count it twice.
bool FindHolder(const YrHandle& handle, YrHolder& holder) {
  if (!IsValidIndex(handle.owner)) return true;
  holder.owner = handle.owner;
  holder.field = static_cast<std::uint32_t>(handle.field);
  YrObjEntity* owner = nullptr;
  if (!GetEntityObj(holder.owner, &owner) || !owner->GetData()) return false;
  for (bool external : {true, false}) {
    if (HoldsIndex(owner->GetData()->SelectStore(external), holder.field, handle.index)) {
      holder.external = external;
      return true;
    }
  }
  return false;
}

enum class YrDrop { kDone, kRefused, kNotReleased };

// The owner's field lets go of the index, without the owner's lock, perceivers or ReleaseRefer:
// the caller has dealt with the count.
YrDrop DropFromHolder(const YrHolder& holder, int index) {
  YrOpenedEntity owner{holder.owner};
  bool dropped = false;
  {
    const YrOpenGuard guard(GuardOpenObject{owner}, GuardCloseObject{owner});
    dropped =
        owner.object && owner.object->ObjTouch() == 0 &&
        owner.object->GetData()->SelectStore(holder.external).DropHandle(holder.field, index) == 0;
  }
  if (!dropped) return YrDrop::kRefused;
  return owner.released ? YrDrop::kDone : YrDrop::kNotReleased;
}

// Gives back the one reference; the entity stays. A field that cannot let go gets its count back.
int GiveBackReference(YrHelperRecord& r, const YrHolder& holder, std::uint32_t count) {
  if (r.data->WriteRefCount(count - 1) != 0) return r.Report();
  if (!holder.IsKnown()) return 0;
  const YrDrop drop = DropFromHolder(holder, r.handle.index);
  if (drop == YrDrop::kDone) return 0;
  if (drop == YrDrop::kRefused) r.data->WriteRefCount(count);
  return r.Report();
}

// The record no longer counts as open once the entity is gone; its object went with the block.
int DeleteFromPart(YrHelperRecord& r, const YrHolder& holder) {
  const int index = r.handle.index;
  if (NetDeleteEntity(index) != 0) return r.Report();
  r.Hold(nullptr);
  // An owner that is gone was deleted with the entity, and its field with it.
  if (!holder.IsKnown() || !IsEntityIdx(holder.owner)) return 0;
  return DropFromHolder(holder, index) == YrDrop::kDone ? 0 : r.Report();
}

// Runs after the perceivers were told; one of them may have deleted the entity meanwhile.
int DeleteEntity(YrHelperRecord& r) {
  const bool stored = IsValidIndex(r.handle.index);
  if (stored && !IsBlockOf(r.handle.index, r.object)) return r.Report();
  if (r.object->ObjTouch() != 0 || !stored) return r.Report();
  YrHolder holder;
  if (!FindHolder(r.handle, holder)) return r.Report();
  const std::uint32_t count = r.data->ReadRefCount();
  if (IsLastReference(count)) return DeleteFromPart(r, holder);
  if (r.module == kResultModule && r.type == kResultType) return r.Report();
  return GiveBackReference(r, holder, count);
}

}  // namespace

int YrHelper::YrHelperPimpl::Delete() {
  return WithRecord(record_, -1, [this](YrHelperRecord& r) {
    r.Reopen();
    if (!r.IsOpen()) return r.Report();
    NotifyDeleteBegin(this, r);
    return DeleteEntity(r);
  });
}

}  // namespace TALVOR::KIVAN::DB
