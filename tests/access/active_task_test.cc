/*
 * Checks that FitActiveTask pulls the root's active task position back into the task list after a
 * task object was deleted underneath it. Each case saves tasks, sets a position, deletes one
 * object and compares the position then read from the root.
 */
#include "access/active_task.h"

#include "support/task_test.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

using ActiveTask = TaskTest;

TEST_F(ActiveTask, StaysInsideTheTaskListOnceATaskHasGone) {
  const struct Case {
    const char* what;
    // With 3 tasks and position 2, deleting one leaves positions 0 and 1, so 2 becomes 1; an empty
    // list gives -1.
    int tasks, active, gone, position;
  } cases[] = {
      {"none is left", 1, 0, 0, -1},
      {"the last one was active", 3, 2, 0, 1},
      {"the last one went", 3, 2, 2, 1},
      {"one after the active one went", 3, 1, 2, 1},
      {"one before it went, and the position stays", 3, 1, 0, 1},
      {"none was active", 3, -1, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    simhost::NewPart();
    std::vector<int> tasks;
    for (int i = 0; i < c.tasks; ++i) tasks.push_back(SavedTask());
    ASSERT_EQ(YrRootHelper().WriteActiveTask(static_cast<unsigned int>(c.active)), 0);
    simhost::DeleteObject(tasks[c.gone]);

    YrRootRecord root(FindOrCreateRoot());
    EXPECT_EQ(FitActiveTask(root), 0);
    EXPECT_EQ(RootData()->ReadActiveTaskIndex(), c.position);
  }
  EXPECT_THAT(Alerts(), IsEmpty());
}

TEST_F(ActiveTask, ReportsARootThatCannotBeReadOrChanged) {
  YrRootRecord none({kInvalidIndex, false});
  EXPECT_EQ(FitActiveTask(none), -1);
  EXPECT_THAT(Alerts(), ElementsAre(RootError(-1), RootError(-1), RootError(-1)));

  const int task = SavedTask(/*active=*/true);
  simhost::DeleteObject(task);
  YrRootRecord root(FindOrCreateRoot());
  // With its only task gone the position would go from 0 to -1, so 0 afterwards shows that the
  // failed touch stopped the write.
  simhost::FailCall(Call::kTouch);
  EXPECT_EQ(FitActiveTask(root), -1);
  EXPECT_THAT(Alerts(), ElementsAre(RootError(RootIndex())));
  EXPECT_EQ(RootData()->ReadActiveTaskIndex(), 0) << "unchanged";
}

}  // namespace
}  // namespace TALVOR::KIVAN::DB::detail
