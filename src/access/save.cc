// Saving a new entity: the free object becomes a block of the part and is filed where modules find
// it. The list is opened and touched before the block is made, so that a list that cannot take the
// entity leaves it free; only the host's refusal of the group member can leave a stored entity out
// of its list, and the next Save then tries again.

#include "access/filing.h"
#include "access/write_protocol.h"
#include "host/persist.h"
#include "store/system_fields.h"
#include "yrdb/handle.h"
#include "yrdb/helper_pimpl.h"

namespace TALVOR::KIVAN::DB {

using namespace detail;

namespace {

// Tracking on, a change set begun, and a use count for the record as an open by handle takes one.
bool StoreEntity(YrHelperRecord& r, std::uint32_t flags) {
  YrObjEntity* object = r.object;
  const bool saved = SaveEntityObj(object, r.handle.index);
  r.Hold(object);
  if (!saved) return false;
  YrChangeState& state = r.data->GetChangeState();
  state.Enable();
  state.Begin();
  state.IncUseCount();
  if (!IsValidIndex(r.handle.index)) return false;
  r.filed = false;
  return r.data->WriteRefCount(FirstReferCount(flags)) == 0;
}

// Runs inside the locked write, after the touch.
YrHandle SaveEntity(YrHelperRecord& r) {
  if (IsValidIndex(r.handle.index) && r.filed) return r.handle;
  const std::uint32_t flags = r.data->ReadFlags();
  YrFilingTarget target = YrFilingTarget::ForEntity(flags);
  if (!target.IsReady()) return YrInValidHandle();
  if (!IsValidIndex(r.handle.index) && !StoreEntity(r, flags)) return YrInValidHandle();
  r.filed = target.File(r.handle.index) == 0;
  return r.filed ? r.handle : YrInValidHandle();
}

}  // namespace

YrHandle YrHelper::YrHelperPimpl::Save() {
  const YrHandle invalid = YrInValidHandle();
  return WithRecord(record_, invalid, [&](YrHelperRecord& r) {
    return LockedWrite(this, r, YrOpenTest::kObjectAndData, YrSilent<YrHandle>{invalid},
                       [&](YrEntityData&) { return SaveEntity(r); });
  });
}

}  // namespace TALVOR::KIVAN::DB
