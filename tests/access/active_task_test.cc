#include "access/active_task.h"

#include "support/task_test.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

using ActiveTask = TaskTest;

TEST_F(ActiveTask, StaysInsideTheTaskListOnceATaskHasGone) {
  const struct Case {
    int tasks, active, gone, position;
  } cases[] = {
      {1, 0, 0, -1},   // none is left
      {3, 2, 0, 1},    // past the end: the last one
      {3, 2, 2, 1},
      {3, 1, 2, 1},    // still inside: it stays
      {3, 1, 0, 1},
      {3, -1, 0, -1},  // none was active
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.tasks) + " tasks, " + std::to_string(c.active) + " active, " +
                 std::to_string(c.gone) + " gone");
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
  simhost::FailCall(Call::kTouch);
  EXPECT_EQ(FitActiveTask(root), -1);
  EXPECT_THAT(Alerts(), ElementsAre(RootError(RootIndex())));
  EXPECT_EQ(RootData()->ReadActiveTaskIndex(), 0) << "unchanged";
}

}  // namespace
}  // namespace TALVOR::KIVAN::DB::detail
