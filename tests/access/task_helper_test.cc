#include "yrdb/task_helper.h"

#include "host/object_store.h"
#include "support/attach_values.h"
#include "support/task_test.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

using TaskHelper = TaskTest;

// As when a delete through another helper, or the host, has taken the block and its object.
TEST_F(TaskHelper, ReportsEveryCallOnATaskThatWasDeletedMeanwhile) {
  const int stored = SavedTask();
  YrTaskHelper task(YrIdxToHandle(stored));
  simhost::DeleteObject(stored);
  int value = 0;
  EXPECT_EQ(task.WriteAttach(1, true, 1), -1);
  EXPECT_EQ(task.ReadAttach(1, true, value), -1);
  EXPECT_FALSE(task.HasAttach(1, true));
  EXPECT_EQ(task.ReadObjectSize(kListed.module, kListed.type), 0xFFFFFFFFu);
  EXPECT_EQ(task.Save().index, kInvalidIndex);
  EXPECT_EQ(task.Copy().index, kInvalidIndex);
  EXPECT_EQ(task.Handle().index, stored);
  EXPECT_THAT(Alerts(), ElementsAre(TaskError(stored), TaskError(stored), TaskError(stored)));
}

TEST_F(TaskHelper, MakesAFreeTaskThatSaveStoresAndFilesOnceUnderTheRoot) {
  const std::size_t objects = YrObjectStore::GetInstance().Size();
  YrTaskHelper task;
  EXPECT_EQ(task.Handle().index, kInvalidIndex);
  const int touches = Touches();
  EXPECT_EQ(task.WriteAttach(30, true, 2.5), 0);
  EXPECT_EQ(Touches(), touches) << "a free task is not the host's yet";

  const YrHandle saved = task.Save();
  ASSERT_TRUE(IsValidIndex(saved.index));
  EXPECT_EQ(std::vector<int>({saved.index, saved.reserved, saved.field, saved.owner}),
            std::vector<int>({saved.index, -1, -1, -1}));
  EXPECT_EQ(task.Handle().index, saved.index);
  EXPECT_EQ(RootTasks(), std::vector<int>({saved.index}));
  EXPECT_EQ(task.Save().index, saved.index);
  EXPECT_EQ(RootTasks(), std::vector<int>({saved.index})) << "filed once";

  EXPECT_EQ(task.WriteAttach(31, true, 1), 0) << "the stored task takes changes";
  YrTaskData* data = TaskData(saved.index);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(Show(data->SelectStore(true), 30), "2.5");
  EXPECT_EQ(Show(data->SelectStore(true), 31), "1");
  EXPECT_TRUE(data->GetChangeState().IsEnabled());
  EXPECT_EQ(data->GetChangeState().UseCount(), 1) << "the helper holds the task open";
  EXPECT_THAT(Alerts(), IsEmpty());
  { YrTaskHelper never_saved; }
  EXPECT_EQ(YrObjectStore::GetInstance().Size(), objects + 2) << "the task's block and the root's";
}

TEST_F(TaskHelper, SaveAppendsToTheTaskListAndKeepsTheActiveTask) {
  const auto active = [] {
    int index = kInvalidIndex;
    RootData()->ReadActiveTask(index);
    return std::to_string(RootData()->ReadActiveTaskIndex()) + " #" + std::to_string(index);
  };
  const int first = SavedTask();
  EXPECT_EQ(active(), "-1 #-1");
  const int second = SavedTask(/*active=*/true);
  const int third = SavedTask();
  EXPECT_EQ(active(), "1 #" + std::to_string(second));
  EXPECT_EQ(RootTasks(), std::vector<int>({first, second, third}));
}

TEST_F(TaskHelper, OpensAStoredTaskAndReportsAHandleThatNamesNone) {
  const int stored = SavedTask();
  YrTaskHelper task(YrHandle{stored, 9, 9, 9});
  EXPECT_EQ(task.Handle().field, -1);
  EXPECT_EQ(TaskData(stored)->GetChangeState().UseCount(), 1);
  EXPECT_THAT(Alerts(), IsEmpty());

  const int entity = StoredEntity()->GetIdx();
  for (const int index : {entity, -1}) {
    YrTaskHelper none(YrIdxToHandle(index));
    EXPECT_EQ(none.WriteAttach(1, true, 1), -1);
    EXPECT_FALSE(none.HasAttach(1, true));
    EXPECT_EQ(none.ReadObjectSize(kListed.module, kListed.type), 0xFFFFFFFFu);
    EXPECT_EQ(none.Save().index, kInvalidIndex);
    EXPECT_EQ(none.Copy().index, kInvalidIndex);
    EXPECT_THAT(Alerts(), ElementsAre(TaskError(index), TaskError(index), TaskError(index)));
  }
}

TEST_F(TaskHelper, ReadsAndChangesFieldsOfEveryKind) {
  YrTaskHelper task(YrIdxToHandle(SavedTask()));
  ForEachKind([&](auto kind) {
    using T = typename decltype(kind)::Type;
    if constexpr (YrKind<T>::kCode != YR_TYPE_HANDLE) {
      const std::uint32_t single = 100 + YrKind<T>::kCode, group = 200 + YrKind<T>::kCode;
      const YrElement<T> zero{}, sample = Sample<T>();
      T out{};
      EXPECT_FALSE(task.HasAttach(single, true));
      EXPECT_EQ(task.WriteAttach(single, true, In<T>(zero)), 0) << "added";
      EXPECT_EQ(task.WriteAttach(single, true, In<T>(sample)), 0) << "set";
      EXPECT_EQ(task.ReadAttach(single, true, out), 0);
      EXPECT_EQ(Out(out), sample);
      EXPECT_TRUE(task.HasAttach(single, true));
      EXPECT_FALSE(task.HasAttach(single, false));

      EXPECT_EQ(task.AppendAttachGroup(group, false, In<T>(zero)), 0) << "added";
      EXPECT_EQ(task.AppendAttachGroup(group, false, In<T>(zero)), 0);
      EXPECT_EQ(task.WriteAttachGroup(group, 1, false, In<T>(sample)), 0);
      EXPECT_EQ(task.DeleteAttachGroup(group, false, 0), 0);
      EXPECT_TRUE(task.HasAttach(group, false));
      const T given = out;
      EXPECT_EQ(task.ReadAttachGroup(group, 0, false, out), 0) << "the element exists";
      EXPECT_EQ(Out(out), Out(given)) << "and the caller's value stays";
      EXPECT_EQ(task.ReadAttachGroup(group, 1, false, out), -1) << "beyond the group";
    }
  });
  const Texts alerts = Alerts();
  EXPECT_EQ(alerts.size(), 2u) << "the byte group's read error and the task's report";
}

TEST_F(TaskHelper, ReadsAnIdWithoutByteDataAsNoBytesWithoutAReport) {
  YrTaskHelper task(YrIdxToHandle(SavedTask()));
  EXPECT_EQ(task.WriteAttach(41, true, 5), 0);
  EXPECT_EQ(task.WriteAttach(43, true, YrData<char>{"ab", 2}), 0);
  for (const std::uint32_t id : {40, 41}) {
    YrData<char> out{"x", 1};
    EXPECT_EQ(task.ReadAttach(id, true, out), 0);
    EXPECT_EQ(Text(out), "<null>");
  }
  YrData<char> out{};
  EXPECT_EQ(task.ReadAttach(43, true, out), 0);
  EXPECT_EQ(Text(out), "ab");
  int number = 3;
  EXPECT_EQ(task.ReadAttach(42, true, number), -1) << "a number is not made up";
  EXPECT_EQ(number, 3);
  EXPECT_THAT(Alerts(), IsEmpty());
}

TEST_F(TaskHelper, ChangesNothingWhenTheHostRefusesTheTouch) {
  const int stored = SavedTask();
  YrTaskHelper task(YrIdxToHandle(stored));
  const int entity = StoredEntity()->GetIdx();
  const int face = simhost::AddHostObject("face");
  const struct Case {
    const char* what;
    std::function<int()> change;
  } cases[] = {
      {"WriteAttach", [&] { return task.WriteAttach(1, true, 5); }},
      {"AppendAttachGroup", [&] { return task.AppendAttachGroup(1, true, 5); }},
      {"AddObject", [&] { return task.AddObject(YrIdxToHandle(entity)); }},
      {"AddGeom", [&] { return task.AddGeom(3, YrIdxToHandle(face)); }},
      {"WriteName",
       [&] {
         return task.WriteName({"n", 1});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    simhost::FailCall(Call::kTouch);
    EXPECT_EQ(c.change(), -1);
    EXPECT_THAT(Alerts(), ElementsAre(TaskError(stored)));
  }
  EXPECT_FALSE(task.HasAttach(1, true));
  EXPECT_EQ(task.ReadObjectSize(kListed.module, kListed.type), 0u);
  EXPECT_TRUE(TaskData(stored)->GetGeomGroupMap().Entries().size() == 0);
}

TEST_F(TaskHelper, ListsItsEntitiesByTypeIntoAnArrayWithRoomForThemAll) {
  YrTaskHelper task(YrIdxToHandle(SavedTask()));
  const int first = StoredEntity()->GetIdx(), second = StoredEntity()->GetIdx();
  const int other = StoredEntity(kUnlisted)->GetIdx();
  for (const int index : {first, second, other}) EXPECT_EQ(task.AddObject(YrIdxToHandle(index)), 0);
  EXPECT_EQ(task.ReadObjectSize(kListed.module, kListed.type), 2u);
  EXPECT_EQ(task.ReadObjectSize(kHolder.module, kHolder.type), 0u);

  YrHandle out[3] = {};
  unsigned int count = 1;
  EXPECT_EQ(task.ReadAllObjects(kListed.module, kListed.type, out, count), -1) << "no room";
  EXPECT_EQ(task.ReadAllObjects(kListed.module, kListed.type, nullptr, count = 3), -1)
      << "no array";
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(out[0].index, 0);
  EXPECT_THAT(Alerts(),
              ElementsAre(TaskError(task.Handle().index), TaskError(task.Handle().index)));
  EXPECT_EQ(task.ReadAllObjects(kListed.module, kListed.type, out, count = 3), 0);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(std::vector<int>({out[0].index, out[1].index, out[2].index}),
            std::vector<int>({first, second, 0}));
  EXPECT_EQ(task.ReadAllObjects(kHolder.module, kHolder.type, nullptr, count = 0), 0);

  EXPECT_EQ(task.AddObject(YrIdxToHandle(simhost::AddHostObject())), -1) << "not of this library";
  EXPECT_THAT(Alerts(), ElementsAre("error cae db"));
}

TEST_F(TaskHelper, FilesHostGeometryByKeyAndRefusesObjectsOfThisLibrary) {
  const int stored = SavedTask();
  YrTaskHelper task(YrIdxToHandle(stored));
  const int face = simhost::AddHostObject("face"), edge = simhost::AddHostObject("edge");
  EXPECT_EQ(task.AddGeom(7, YrIdxToHandle(face)), 0);
  EXPECT_EQ(task.AddGeom(7, YrIdxToHandle(edge)), 0);
  EXPECT_EQ(task.AddGeom(8, YrIdxToHandle(edge)), 0);
  const auto members = [&](std::uint32_t key) {
    const YrID* group = TaskData(stored)->GetGeomGroupMap().Entries().Find(key);
    std::vector<int> found;
    if (group) YrOmObjGrpGet(static_cast<int>(*group), &found);
    return found;
  };
  EXPECT_EQ(members(7), std::vector<int>({face, edge}));
  EXPECT_EQ(members(8), std::vector<int>({edge}));
  EXPECT_THAT(Alerts(), IsEmpty());

  for (const int own : {StoredEntity()->GetIdx(), stored, 0}) {
    EXPECT_EQ(task.AddGeom(9, YrIdxToHandle(own)), -1);
    EXPECT_THAT(Alerts(), ElementsAre(TaskError(stored)));
  }
  EXPECT_EQ(members(9), std::vector<int>());
}

TEST_F(TaskHelper, StoresItsNameWithOneTerminatingNul) {
  YrTaskHelper task;
  YrData<char> name{};
  EXPECT_EQ(task.ReadName(name), 0);
  EXPECT_EQ(Text(name), "cae task\0"s);
  for (const auto& [given, stored] :
       {std::pair{"abc"s, "abc\0"s}, {"abc\0"s, "abc\0"s}, {""s, "\0"s}}) {
    EXPECT_EQ(task.WriteName(In<YrData<char>>(given)), 0);
    EXPECT_EQ(task.ReadName(name), 0);
    EXPECT_EQ(Text(name), stored);
  }
  EXPECT_EQ(task.WriteName({nullptr, 4}), 0) << "null is no bytes";
  EXPECT_EQ(task.ReadName(name), 0);
  EXPECT_EQ(Text(name), "\0"s);
}

TEST_F(TaskHelper, SaveLeavesTheTaskFreeWhenTheRootCannotTakeIt) {
  { YrRootHelper made; }
  YrTaskHelper task;
  const int creations = BlockCreations();
  simhost::FailCall(Call::kTouch);
  EXPECT_EQ(task.Save().index, kInvalidIndex);
  EXPECT_THAT(Alerts(), ElementsAre(RootError(RootIndex())));
  EXPECT_EQ(BlockCreations(), creations) << "no block was made";
  EXPECT_EQ(task.Handle().index, kInvalidIndex);

  simhost::FailCall(Call::kBlockCreate);
  EXPECT_EQ(task.Save().index, kInvalidIndex);
  EXPECT_THAT(Alerts(), IsEmpty());
  EXPECT_EQ(task.Handle().index, kInvalidIndex);
  EXPECT_THAT(RootTasks(), IsEmpty());

  EXPECT_EQ(task.WriteAttach(1, true, 4), 0) << "still the free task";
  const int saved = task.Save().index;
  EXPECT_EQ(RootTasks(), std::vector<int>({saved}));
  EXPECT_EQ(Show(TaskData(saved)->SelectStore(true), 1), "4");
}

TEST_F(TaskHelper, SaveFilesAgainATaskThatTheRootsGroupRefused) {
  YrTaskHelper task;
  SavedTask();  // The task group exists.
  simhost::FailCall(Call::kGroupInsert);
  EXPECT_EQ(task.Save().index, kInvalidIndex);
  EXPECT_THAT(Alerts(), ElementsAre("error cae db"));
  const int stored = task.Handle().index;
  ASSERT_TRUE(IsValidIndex(stored)) << "the task is a block of the part";
  EXPECT_EQ(RootTasks().size(), 1u);

  EXPECT_EQ(task.Save().index, stored);
  EXPECT_EQ(RootTasks().back(), stored);
  EXPECT_EQ(task.Save().index, stored);
  EXPECT_EQ(RootTasks().size(), 2u);
}

TEST_F(TaskHelper, CopyFilesTheCopyUnderTheRootAndLeavesTheHelperOnItsTask) {
  YrTaskHelper free_task;
  EXPECT_EQ(free_task.Copy().index, kInvalidIndex);
  const int stored = SavedTask();
  YrTaskHelper task(YrIdxToHandle(stored));
  simhost::FailCall(Call::kNetCopy);
  EXPECT_EQ(task.Copy().index, kInvalidIndex) << "the host's run refused";
  EXPECT_EQ(RootTasks(), std::vector<int>({stored}));

  const int copy = task.Copy().index;
  EXPECT_TRUE(IsValidIndex(copy));
  EXPECT_NE(copy, stored);
  EXPECT_EQ(task.Handle().index, stored);
  EXPECT_EQ(RootTasks(), std::vector<int>({stored, copy}));
  EXPECT_THAT(Alerts(), IsEmpty());
}

TEST_F(TaskHelper, CopyDeletesACopyThatTheRootsGroupRefuses) {
  const int stored = SavedTask();
  YrTaskHelper task(YrIdxToHandle(stored));
  const std::size_t objects = YrObjectStore::GetInstance().Size();
  simhost::FailCall(Call::kGroupInsert);
  EXPECT_EQ(task.Copy().index, kInvalidIndex);
  EXPECT_THAT(Alerts(), ElementsAre("error cae db"));
  EXPECT_EQ(RootTasks(), std::vector<int>({stored}));
  EXPECT_EQ(YrObjectStore::GetInstance().Size(), objects) << "the copy is deleted again";
}

TEST_F(TaskHelper, DeleteReportsWhatItCannotDeleteAndKeepsTheTask) {
  YrTaskHelper free_task;
  EXPECT_EQ(free_task.Delete(), -1);
  EXPECT_THAT(Alerts(), ElementsAre(TaskError(-1)));

  const int stored = SavedTask(/*active=*/true);
  YrTaskHelper task(YrIdxToHandle(stored));
  simhost::FailCall(Call::kNetDelete);
  EXPECT_EQ(task.Delete(), -1) << "the host's run refused";
  EXPECT_THAT(Alerts(), ElementsAre(TaskError(stored)));
  EXPECT_EQ(TaskData(stored)->GetChangeState().UseCount(), 1) << "opened afresh";
  EXPECT_EQ(task.WriteAttach(1, true, 1), 0);

  const int other = SavedTask();
  YrTaskHelper gone(YrIdxToHandle(other));
  simhost::DeleteObject(other);
  EXPECT_EQ(gone.Delete(), -1);
  EXPECT_THAT(Alerts(), ElementsAre(TaskError(other), TaskError(other)));
  EXPECT_EQ(gone.ReadObjectSize(kListed.module, kListed.type), 0xFFFFFFFFu);
}

TEST_F(TaskHelper, DeleteTakesTheTaskOutOfThePartAndTheRootsList) {
  const int stored = SavedTask(/*active=*/true);
  YrTaskHelper task(YrIdxToHandle(stored));
  EXPECT_EQ(task.Delete(), 0);
  EXPECT_THAT(RootTasks(), IsEmpty());
  EXPECT_FALSE(IsTaskIdx(stored));
  EXPECT_THAT(Alerts(), IsEmpty());
}

TEST_F(TaskHelper, MayChangeTheTaskWhileAnEntityWriteIsAnnounced) {
  const int stored = SavedTask();
  YrTaskHelper task(YrIdxToHandle(stored));
  const int entity = StoredEntity()->GetIdx();
  Watcher watcher;
  watcher.reaction = [&](Access*) {
    EXPECT_EQ(task.WriteAttach(20, false, 5u), 0);
    EXPECT_EQ(task.AddObject(YrIdxToHandle(entity)), 0);
  };
  ASSERT_EQ(AddPerceiver(kListed.module, kListed.type, &watcher), 0);
  EXPECT_EQ(Open(entity)->SetValid(false), 0);
  DelPerceiver(&watcher);
  EXPECT_EQ(Show(TaskData(stored)->SelectStore(false), 20), "5");
  EXPECT_EQ(ListOf(TaskData(stored), kListed), std::vector<int>({entity}));
}

}  // namespace
}  // namespace TALVOR::KIVAN::DB::detail
