// Copying the entity of an access object, with what it owns, through the host's net copy, and
// filing the copy where Save files a new entity. The list is opened and touched before the copy is
// made, and a copy that the list then refuses is deleted again: no copy stays in the part that no
// list holds and no caller was given.

#include "access/filing.h"
#include "access/open_guard.h"
#include "access/write_protocol.h"
#include "host/net_copy.h"
#include "host/net_delete.h"
#include "store/system_fields.h"
#include "yrdb/handle.h"
#include "yrdb/helper_pimpl.h"

namespace TALVOR::KIVAN::DB {

using namespace detail;

namespace {

// Only a stored, copyable entity that at most one reference holds.
bool MayCopy(const YrHelperRecord& r, const YrEntityData& data) {
  return (data.ReadFlags() & kCopyable) && IsValidIndex(r.handle.index) && data.ReadRefCount() <= 1;
}

// The net copy leaves the copy unreferenced; once filed it counts the list's reference as a saved
// entity does, or a copy in the root's list would go at the first release of a field. When the
// copy cannot be touched it keeps the net copy's count.
void GiveFirstCount(int copy, std::uint32_t flags) {
  const std::uint32_t count = FirstReferCount(flags);
  if (count == 0) return;
  YrOpenedEntity entity{copy};
  const YrOpenGuard guard(GuardOpenObject{entity}, GuardCloseObject{entity});
  if (entity.object && entity.object->ObjTouch() == 0) {
    entity.object->GetData()->WriteRefCount(count);
  }
}

// Runs inside the locked write, after the touch; the source's flags decide where the copy goes.
YrHandle CopyEntity(const YrHelperRecord& r, const YrEntityData& data) {
  if (!MayCopy(r, data)) return YrInValidHandle();
  const std::uint32_t flags = data.ReadFlags();
  YrFilingTarget target = YrFilingTarget::ForEntity(flags);
  if (!target.IsReady()) return YrInValidHandle();
  const int copy = NetCopyEntity(r.handle.index);
  if (!IsValidIndex(copy)) return YrInValidHandle();
  if (target.File(copy) != 0) {
    NetDeleteEntity(copy);
    return YrInValidHandle();
  }
  GiveFirstCount(copy, flags);
  return YrIdxToHandle(copy);
}

}  // namespace

YrHandle YrHelper::YrHelperPimpl::Copy() {
  const YrHandle invalid = YrInValidHandle();
  return WithRecord(record_, invalid, [&](YrHelperRecord& r) {
    return LockedWrite(this, r, YrOpenTest::kObjectAndData, YrSilent<YrHandle>{invalid},
                       [&](YrEntityData& data) { return CopyEntity(r, data); });
  });
}

}  // namespace TALVOR::KIVAN::DB
