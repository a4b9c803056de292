#include "access/filing.h"

#include "store/system_fields.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

// The data of a record whose object the host lets change now, else null after the report.
template <typename Record>
YrRootData* TouchedList(const Record& record) {
  if (record.Touched()) return record.data;
  record.Report();
  return nullptr;
}

int ActiveTaskIndex() {
  const YrRootRecord root(FindOrCreateRoot());
  int active = kInvalidIndex;
  if (!root.IsOpen()) {
    root.Report();
  } else {
    root.data->ReadActiveTask(active);
  }
  return active;
}

}  // namespace

std::uint32_t FirstReferCount(std::uint32_t flags) {
  return flags & (kGlobalReferable | kAutoReferable) ? 1 : 0;
}

YrFilingTarget YrFilingTarget::Root() {
  YrFilingTarget target;
  target.root_ = std::make_unique<YrRootRecord>(FindOrCreateRoot());
  target.list_ = TouchedList(*target.root_);
  return target;
}

YrFilingTarget YrFilingTarget::ActiveTask() {
  YrFilingTarget target;
  target.task_ = std::make_unique<YrTaskRecord>(ActiveTaskIndex());
  target.list_ = TouchedList(*target.task_);
  return target;
}

YrFilingTarget YrFilingTarget::ForEntity(std::uint32_t flags) {
  return flags & kGlobalReferable ? Root() : ActiveTask();
}

}  // namespace TALVOR::KIVAN::DB::detail
