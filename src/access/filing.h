// Where a new object of the part is listed, so that modules find it and the part keeps it: a task,
// and an entity that is globally referable, in the root's list of its type; any other entity in
// the list of its type of the active task.

#pragma once

#include <cstdint>
#include <optional>

#include "access/root_record.h"
#include "access/task_record.h"

namespace TALVOR::KIVAN::DB::detail {

// The refer count of an entity when it is first filed: one reference for the root's list, or for
// an entity that counts itself referenced from the start; none for any other.
std::uint32_t FirstReferCount(std::uint32_t flags);

// The list is opened and its object touched before the new object is made a block or copied, so
// that a target that cannot take it leaves the part as it was. The record of the list lives in the
// target itself, as every save and copy of an object makes one: made in place, never moved.
class YrFilingTarget {
 public:
  // Opening and touching report their failures: the root with (index, 0, 1); the active task with
  // (index, 0, 2) from its record, and once more when it is not open or its touch fails.
  static YrFilingTarget Root() { return YrFilingTarget(kRoot); }
  static YrFilingTarget ActiveTask() { return YrFilingTarget(kActiveTask); }
  static YrFilingTarget ForEntity(std::uint32_t flags);

  YrFilingTarget(const YrFilingTarget&) = delete;
  YrFilingTarget& operator=(const YrFilingTarget&) = delete;

  bool IsReady() const { return list_ != nullptr; }

  // Requires IsReady(). The group's result; "error cae db" when the host refuses the member.
  int File(int index) { return list_->AddObject(index); }

 private:
  enum Kind { kRoot, kActiveTask };
  explicit YrFilingTarget(Kind kind);

  std::optional<YrRootRecord> root_;
  std::optional<YrTaskRecord> task_;
  YrRootData* list_ = nullptr;  // The data of whichever record is open and touched.
};

}  // namespace TALVOR::KIVAN::DB::detail
