// The fixture of the tests of tasks and of saving entities: the root and task lists as the host
// holds them, an active task to file entities in, and the report lines of the root and of tasks.

#pragma once

#include <vector>

#include "host/orra/application.h"
#include "support/access_test.h"
#include "yrdb/root_helper.h"
#include "yrdb/task_helper.h"

namespace TALVOR::KIVAN::DB::detail {

class TaskTest : public AccessTest {
 protected:
  static std::string RootError(int index) { return ErrorLine(index, "0(V_MODULE_CAE)", "1"); }
  static std::string TaskError(int index) { return ErrorLine(index, "0(V_MODULE_CAE)", "2"); }

  static int RootIndex() { return YrDbRootPart::GetRootCAEIdx(); }

  // Without a use count; null when the index names no such block.
  static YrRootData* RootData() {
    YrObjRoot* root = nullptr;
    if (!OpenRootObj(RootIndex(), root)) return nullptr;
    ReleaseObj(root);
    return root->GetData();
  }
  static YrTaskData* TaskData(int index) {
    YrObjTask* task = nullptr;
    if (!OpenTaskObj(index, task)) return nullptr;
    ReleaseObj(task);
    return task->GetData();
  }

  // The members of the list of (module, type) of the root or a task, in order.
  static std::vector<int> ListOf(const YrRootData* data, EntityType type) {
    std::vector<int> members;
    if (data) data->ReadAllObjects(type.module, type.type, members);
    return members;
  }
  static std::vector<int> RootTasks() { return ListOf(RootData(), {kBaseModule, kTaskType}); }

  // A new task, saved and filed in the root's task list; "active" makes it the active task.
  static int SavedTask(bool active = false) {
    YrTaskHelper task;
    const int index = task.Save().index;
    EXPECT_TRUE(IsValidIndex(index));
    if (active) {
      EXPECT_EQ(YrRootHelper().WriteActiveTask(YrIdxToHandle(index)), 0);
    }
    return index;
  }

  static int BlockCreations() { return simhost::CallCount(Call::kBlockCreate); }
};

}  // namespace TALVOR::KIVAN::DB::detail
