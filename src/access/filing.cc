#include "access/filing.h"

#include "access/error_report.h"
#include "access/record_close.h"
#include "host/index_bridge.h"
#include "store/system_fields.h"
#include "store/type_key.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

void ReportRoot(int index) { YrDbErrorReport(index, kBaseModule, kRootType); }

// The data of a record whose object the host lets change now, else null after the report.
template <typename Record>
YrRootData* TouchedList(const Record& record) {
  if (record.Touched()) return record.data;
  record.Report();
  return nullptr;
}

int ActiveTaskOfRecord(const YrRootRecord& root) {
  int active = kInvalidIndex;
  if (!root.IsOpen()) {
    root.Report();
  } else {
    root.data->ReadActiveTask(active);
  }
  return active;
}

// Every save of an entity asks, so the root is held open for the read alone, without a record:
// nothing runs between the open and the release that could delete the root or take its data, and
// a read needs the root's change tracking no more than it changes it. A root that the lookup made
// goes through the record, which gives it the version text and switches tracking on. A root that
// cannot be opened is reported as the record reports it: once by its open, once more as the list
// that is missing; no root at all only once.
int ActiveTaskIndex() {
  const YrRootLookup lookup = FindOrCreateRoot();
  if (lookup.made) return ActiveTaskOfRecord(YrRootRecord(lookup));
  YrObjRoot* root = nullptr;
  if (lookup.index != kInvalidIndex && OpenRootObj(lookup.index, root)) {
    int active = kInvalidIndex;
    root->GetData()->ReadActiveTask(active);
    ReleaseRecordObject(lookup.index, root, root->GetData());
    return active;
  }
  if (lookup.index != kInvalidIndex) ReportRoot(lookup.index);
  ReportRoot(lookup.index);
  return kInvalidIndex;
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
