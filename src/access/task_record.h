// The state behind a task helper, and the task record that saving and copying an entity use to
// file it under the active task: the task held open, or a new free one, and the copies of byte data
// that reads have handed out.

#pragma once

#include "access/block_record.h"

namespace TALVOR::KIVAN::DB::detail {

struct YrTaskRecord : YrBlockRecord<YrObjTask, kTaskType> {
  // Opens the stored task with a use count and starts its change set; change tracking stays as it
  // is. Reports when the index names no task, -1 included.
  explicit YrTaskRecord(int stored);

  // A new free task with the task kind's defaults and tracking off. Reports when none can be made.
  YrTaskRecord();

  // False from a successful save of the task until it is in the root's task list.
  bool filed = true;
};

}  // namespace TALVOR::KIVAN::DB::detail
