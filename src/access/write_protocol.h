// The protocol of every locked change through an entity's access object: the open test, the
// try-lock of the entity, the refusal while perceivers are being told, the write guard that tells
// them, the touch, and then the change itself.

#pragma once

#include <mutex>

#include "access/helper_record.h"
#include "host/perceiver_hub.h"
#include "util/scope_guard.h"
#include "yrdb/helper_pimpl.h"

namespace TALVOR::KIVAN::DB::detail {

using YrAccess = YrHelper::YrHelperPimpl;

// Tells the perceivers that the entity is about to be deleted. The busy flag stays as it is: a
// delete takes no lock, and may run inside another entity's write. The record's handle and type
// are read only when somebody is registered to be told.
inline void NotifyDeleteBegin(YrAccess* access, const YrHelperRecord& record,
                              YrPerceiverHub& hub = YrPerceiverHub::GetInstance()) {
  if (hub.HasPerceivers()) {
    hub.NotifyChange(record.module, record.type, record.VisibleHandle(), access);
  }
}

// Tells the perceivers of a change that is about to be made, with the busy flag set, so that
// nothing they do can start another locked write.
inline void NotifyWriteBegin(YrAccess* access, const YrHelperRecord& record, YrPerceiverHub& hub) {
  hub.SetBusy(true);
  NotifyDeleteBegin(access, record, hub);
}

// The hub is looked up once per write: it lives in storage of its own for the whole process.
struct GuardExitClear {
  YrPerceiverHub& hub;
  void operator()() const { hub.SetBusy(false); }
};

// Holds the busy flag from the notification until the change is made, whichever way it ends.
using YrWriteGuard = YrScopeGuard<GuardExitClear>;

// What the protocol asks of the record before it locks.
enum class YrOpenTest {
  kObjectAndData,
  kDataOnly,
};

// A failure that shows the record's report line.
struct YrReported {
  const YrHelperRecord& record;
  int operator()() const { return record.Report(); }
};

// A failure that shows nothing.
template <typename Result>
struct YrSilent {
  Result failure;
  Result operator()() const { return failure; }
};

// Runs step(data) on the locked entity and returns its result; a failure of the protocol's own
// steps returns fail(). The entity lock is only tried: a write re-entered from a perceiver or from
// the host's touch fails like one from another thread. Reports come while the lock is held.
template <typename Fail, typename Step>
auto LockedWrite(YrAccess* access, YrHelperRecord& record, YrOpenTest open, Fail fail, Step step)
    -> decltype(step(*record.data)) {
  const bool is_open = open == YrOpenTest::kDataOnly ? record.data != nullptr : record.IsOpen();
  if (!is_open) return fail();
  YrTryMutex& mutex = record.data->GetMutex();
  if (!mutex.try_lock()) return fail();
  const std::lock_guard<YrTryMutex> lock(mutex, std::adopt_lock);
  YrPerceiverHub& hub = YrPerceiverHub::GetInstance();
  if (hub.IsBusy()) return fail();

  const YrWriteGuard guard([&] { NotifyWriteBegin(access, record, hub); }, GuardExitClear{hub});
  if (!record.object || record.object->ObjTouch() != 0) return fail();
  return step(*record.data);
}

// The usual case: failures are reported.
template <typename Step>
int LockedWrite(YrAccess* access, YrHelperRecord& record, Step step) {
  return LockedWrite(access, record, YrOpenTest::kObjectAndData, YrReported{record}, step);
}

}  // namespace TALVOR::KIVAN::DB::detail
