// The root's active position after a task has left the task list.

#pragma once

#include "access/root_record.h"

namespace TALVOR::KIVAN::DB::detail {

// None when no task is left; the last task when the position points past the end; otherwise the
// position stays, whichever task now stands there. The write's result, or the root's report.
int FitActiveTask(YrRootRecord& root);

}  // namespace TALVOR::KIVAN::DB::detail
