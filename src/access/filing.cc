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

YrFilingTarget::YrFilingTarget(Kind kind) {
  if (kind == kRoot) {
    list_ = TouchedList(root_.emplace(FindOrCreateRoot()));
  } else {
    list_ = TouchedList(task_.emplace(ActiveTaskIndex()));
  }
}

YrFilingTarget YrFilingTarget::ForEntity(std::uint32_t flags) {
  return YrFilingTarget(flags & kGlobalReferable ? kRoot : kActiveTask);
}

}  // namespace TALVOR::KIVAN::DB::detail
