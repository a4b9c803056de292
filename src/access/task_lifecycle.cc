// A task in the part: saving a new one, copying and deleting a stored one. The root's task list is
// opened and touched before the part changes, so that a root that cannot take the task leaves the
// part as it was; only the host's refusal of the group member can leave a task out of the list,
// and the next Save then tries again.

#include "yrdb/task_helper.h"

#include "access/active_task.h"
#include "access/filing.h"
#include "host/net_copy.h"
#include "host/net_delete.h"
#include "host/persist.h"
#include "util/pimpl.h"
#include "yrdb/handle.h"

namespace TALVOR::KIVAN::DB {

using namespace detail;

namespace {

// Makes the free task a block of the part that tracks its changes, with a use count for the
// record as an open by index takes one. False leaves the task free.
bool StoreTask(YrTaskRecord& r) {
  int index = kInvalidIndex;
  if (!SaveTaskObj(r.object, index) || !IsValidIndex(index)) return false;
  r.index = index;
  r.data = r.object->GetData();
  YrChangeState& state = r.data->GetChangeState();
  state.Enable();
  state.Begin();
  state.IncUseCount();
  r.filed = false;
  return true;
}

YrHandle SaveTask(YrTaskRecord& r) {
  if (!r.Touched()) return YrInValidHandle();
  if (IsValidIndex(r.index) && r.filed) return YrIdxToHandle(r.index);
  YrFilingTarget root = YrFilingTarget::Root();
  if (!root.IsReady()) return YrInValidHandle();
  if (!IsValidIndex(r.index) && !StoreTask(r)) return YrInValidHandle();
  r.filed = root.File(r.index) == 0;
  return r.filed ? YrIdxToHandle(r.index) : YrInValidHandle();
}

YrHandle CopyTask(YrTaskRecord& r) {
  if (!r.Touched() || !IsValidIndex(r.index)) return YrInValidHandle();
  YrFilingTarget root = YrFilingTarget::Root();
  if (!root.IsReady()) return YrInValidHandle();
  const int copy = NetCopyTask(r.index);
  if (!IsValidIndex(copy)) return YrInValidHandle();
  if (root.File(copy) != 0) {
    NetDeleteTask(copy);  // A copy that no list names could never be reached again.
    return YrInValidHandle();
  }
  return YrIdxToHandle(copy);
}

// The record has been opened afresh on a saved task.
int DeleteTask(YrTaskRecord& r) {
  if (!r.Touched() || !IsValidIndex(r.index)) return r.Report();
  if (NetDeleteTask(r.index) != 0) return r.Report();
  r.data = nullptr;
  YrRootRecord root(FindOrCreateRoot());
  return FitActiveTask(root);
}

}  // namespace

YrHandle YrTaskHelper::Save() {
  return CatchAll(YrInValidHandle(),
                  [this] { return record_ ? SaveTask(*record_) : YrInValidHandle(); });
}

YrHandle YrTaskHelper::Copy() {
  return CatchAll(YrInValidHandle(),
                  [this] { return record_ ? CopyTask(*record_) : YrInValidHandle(); });
}

// The fresh record sees the task as it is now, and frees the byte data of earlier reads.
int YrTaskHelper::Delete() {
  return CatchAll(-1, [this] {
    if (record_ && IsValidIndex(record_->index)) {
      const int index = record_->index;
      record_.reset();
      record_ = MakePimpl<YrTaskRecord>(index);
    }
    return record_ ? DeleteTask(*record_) : -1;
  });
}

}  // namespace TALVOR::KIVAN::DB
