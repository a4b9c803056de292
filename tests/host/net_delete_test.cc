/*
 * Exercises the deletion of entities and tasks: a run takes along what is referenced only from
 * inside the deleted set, lowers the counts of the survivors, and on refusal or failure answers -1
 * with the counts as before. The tests build a graph with the fixture's helpers, set counts
 * directly where outside references are needed, and read the outcome through CountOf, which gives
 * "deleted" for an entity that is gone. Two tests call RunNetDelete with a method or post action
 * of their own, and raise delete_in_progress themselves first.
 */
#include "host/net_delete.h"

#include <functional>

#include "host/net_run_scope.h"
#include "host/orra/application.h"
#include "support/net_run_test.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

using ::testing::FieldsAre;

using NetDelete = NetRunTest;

TEST_F(NetDelete, DeletesAnEntityThatNothingElseReferences) {
  const struct Case {
    const char* what;
    bool referable;
    std::uint32_t count;
    int result;
    const char* after;
  } cases[] = {
      {"free", true, 0, 0, "deleted"},
      {"referenced once, by the caller", true, 1, 0, "deleted"},
      {"owned by one field", false, kOwned, 0, "deleted"},
      {"at 1 without a referable flag", false, 1, -1, "1"},
      {"referenced twice", true, 2, -1, "2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Holder gives a referable entity and Node one without that flag. The same count of 1
    // therefore lets the first be deleted and makes the second refuse.
    const int entity = c.referable ? Holder() : Node();
    SetCount(entity, c.count);
    EXPECT_EQ(NetDeleteEntity(entity), c.result);
    EXPECT_EQ(CountOf(entity), c.after);
    ExpectNoRunLeftBehind();
  }
  EXPECT_THAT(Alerts(), IsEmpty());
}

TEST_F(NetDelete, TakesAReferencedEntityAlongOnlyWhenAllItsReferencesGoWithIt) {
  const struct Case {
    int from_deleted;
    // These references exist only as a number in the count; no block holds them.
    std::uint32_t from_outside;
    const char* after;
  } cases[] = {{1, 0, "deleted"}, {2, 0, "deleted"}, {1, 1, "1"}, {2, 1, "1"}, {1, 2, "2"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from_deleted) + " from the deleted one, " +
                 std::to_string(c.from_outside) + " from outside");
    const int deleted = Node(), referenced = Holder();
    // Each call adds one more entry for the same entity. In the case {2, 1} the count starts at 3,
    // the walk meets the entity twice, and the 1 left over keeps it; in {2, 0} nothing is left and
    // it goes too.
    for (int i = 0; i < c.from_deleted; ++i) FillLinks(deleted, {referenced});
    SetCount(referenced, c.from_deleted + c.from_outside);
    EXPECT_EQ(NetDeleteEntity(deleted), 0);
    EXPECT_TRUE(IsGone(deleted));
    EXPECT_EQ(CountOf(referenced), c.after);
  }
  ExpectNoRunLeftBehind();
}

TEST_F(NetDelete, DeletesACycleWhoseOnlyReferencesAreItsOwn) {
  for (bool referable : {true, false}) {
    SCOPED_TRACE(referable ? "referenced" : "owned");
    const int a = referable ? Holder() : Node(), b = referable ? Holder() : Node();
    ASSERT_EQ(Link(a, kLink, b) | Link(b, kLink, a), 0);
    EXPECT_EQ(NetDeleteEntity(a), 0);
    EXPECT_TRUE(IsGone(a));
    EXPECT_TRUE(IsGone(b));
  }
  ExpectNoRunLeftBehind();
}

TEST_F(NetDelete, KeepsTheWriterWhoseWriteLetsGoOfAnEntityThatHeldItsOnlyReference) {
  const int writer = Holder(), other = Holder();
  ASSERT_EQ(Link(writer, kLink, other) | Link(other, kLink, writer), 0);
  ASSERT_EQ(CountOf(writer), "1");

  // Clearing the link takes other from 1 to 0, which deletes it in the middle of the write. Its
  // link back then takes writer from 1 to 0 as well, but writer must survive, because the write is
  // still working on its block.
  EXPECT_EQ(Link(writer, kLink, -1), 0);
  EXPECT_TRUE(IsGone(other));
  EXPECT_EQ(CountOf(writer), "0") << "its one reference went with the other";
  EXPECT_EQ(LinkAt(writer), -1);
  EXPECT_THAT(Alerts(), IsEmpty());
  ExpectNoRunLeftBehind();
}

TEST_F(NetDelete, KeepsAnEntityThatIsBeingWrittenOutOfATaskDeleteAndRefusesToStartAtOne) {
  YrObjTask* task = StoredTask();
  const int written = Holder(), task_index = task->GetIdx();
  ASSERT_EQ(task->GetData()->AddObject(written), 0);
  SetCount(written, 1);
  // The held mutex stands for a write under way. A delete that starts at this entity is refused,
  // while one that reaches it through the task goes ahead and leaves it out.
  YrTryMutex& lock = EntityAt(written)->GetData()->GetMutex();
  ASSERT_TRUE(lock.try_lock());
  EXPECT_EQ(NetDeleteEntity(written), -1);
  EXPECT_EQ(NetDeleteTask(task_index), 0);
  lock.unlock();
  EXPECT_TRUE(IsGone(task_index));
  EXPECT_EQ(CountOf(written), "0") << "its one reference went with the task's group";
  ExpectNoRunLeftBehind();
}

TEST_F(NetDelete, ReportsAFailedResetOfTheCountAndPutsBackTheResetOfAFailedDelete) {
  YrObjEntity* unstarted = FreeEntity(kHolder);
  unstarted->GetData()->WriteRefCount(1);
  int index = -1;
  ASSERT_TRUE(SaveEntityObj(unstarted, index));
  EntityAt(index)->GetData()->GetChangeState().Enable();  // Enabled, never begun: no write.
  // The reset of the count from 1 to 0 is itself a write and fails here, so the delete stops
  // before anything is removed and raises one alert.
  EXPECT_EQ(NetDeleteEntity(index), -1);
  EXPECT_EQ(CountOf(index), "1");
  EXPECT_THAT(Alerts(), ElementsAre("error cae db"));

  const int entity = Holder();
  SetCount(entity, 1);
  // This time the reset succeeds and the host's delete fails afterwards, so the 1 read below was
  // put back, not merely left alone.
  simhost::FailCall(Call::kNetDelete);
  EXPECT_EQ(NetDeleteEntity(entity), -1);
  EXPECT_EQ(CountOf(entity), "1");
  ExpectNoRunLeftBehind();
}

TEST_F(NetDelete, KeepsEverythingWhenASurvivorCannotBeTouched) {
  const int deleted = Node(), referenced = Holder();
  FillLinks(deleted, {referenced});
  SetCount(referenced, 2);
  // One of the two references comes from the deleted entity, so the other would survive with a
  // count of 1. Lowering that count needs a touch, and when it fails nothing may be deleted.
  simhost::FailCall(Call::kTouch);
  EXPECT_EQ(NetDeleteEntity(deleted), -1);
  EXPECT_FALSE(IsGone(deleted));
  EXPECT_EQ(CountOf(referenced), "2");
  ExpectNoRunLeftBehind();
}

TEST_F(NetDelete, WarnsOnceOfAnObjectGroupOfTheActiveTaskThatTheWalkReaches) {
  YrObjRoot* root = StoredRoot();
  YrObjTask* task = StoredTask();
  // The warning concerns the active task, so the root is registered, the task is added to it, and
  // the task is then made the active one.
  ASSERT_EQ(YrDbRootPart::SetRootCAEIdx(root->GetIdx()), 0);
  ASSERT_EQ(root->GetData()->AddObject(task->GetIdx()), 0);
  ASSERT_EQ(root->GetData()->WriteActiveTask(task->GetIdx()), 0);
  const int entity = Holder();
  ASSERT_EQ(task->GetData()->AddObject(entity), 0);
  std::vector<std::uint32_t> modules, types;
  std::vector<YrID> groups;
  task->GetData()->GetObjectGroupMap().ListGroups(modules, types, groups);
  ASSERT_EQ(groups.size(), 1u);
  // The task's own object group is stored under two keys, so the walk meets it twice, yet a single
  // message box is expected.
  EntityAt(entity)->GetData()->GetGeomGroupMap().Load({{1, groups[0]}, {2, groups[0]}});

  EXPECT_EQ(NetDeleteEntity(entity), 0);
  EXPECT_THAT(simhost::TakeMessageBoxes(),
              ElementsAre(FieldsAre(std::to_string(groups[0]), "task heads is not equal", 48u)));
  EXPECT_TRUE(IsGone(entity));
  ExpectNoRunLeftBehind();
}

TEST_F(NetDelete, DeletesATaskWithAllButTheGloballyReferableEntitiesReferencedElsewhere) {
  YrObjTask* task = StoredTask();
  const int plain = Holder(), global = Holder();
  EntityAt(global)->GetData()->WriteFlags(kDefaultFlags | kGlobalReferable);
  SetCount(global, 2);  // From the task's group and from elsewhere.
  ASSERT_EQ(task->GetData()->AddObject(plain) | task->GetData()->AddObject(global), 0);
  const int task_index = task->GetIdx();

  EXPECT_EQ(NetDeleteTask(task_index), 0);
  EXPECT_TRUE(IsGone(task_index));
  EXPECT_EQ(CountOf(plain), "deleted");
  // The 2 set above less the reference from the task's group.
  EXPECT_EQ(CountOf(global), "1");
  ExpectNoRunLeftBehind();
}

// A method other than the library's may fill the state map; the post action still lowers every
// count that the walk reached.
TEST_F(NetDelete, LowersTheCountsOfAStateMapThatAnotherMethodFilled) {
  const int deleted = Node(), referenced = Holder();
  FillLinks(deleted, {referenced});
  SetCount(referenced, 3);
  const YrOmMethodFn list_source_count_rest = [](YrObjHandle* object, YrObjMsg* msg) {
    auto& states = msg->context->states;
    // The empty map marks the first call, which is for the source: it gets -1 and is listed. Every
    // later object is only counted, so referenced goes from 0 to 1, and the post action lowers its
    // count from 3 to 2.
    if (!states.empty()) return ++states[object->index], 0;
    states[object->index] = -1;
    return YrNetOpState::AddToList(object, msg);
  };
  {
    const YrNetRunFlag deleting(YrNetOpState::delete_in_progress);
    EXPECT_EQ(RunNetDelete(deleted, list_source_count_rest, EntityDeletePost), 0);
  }
  EXPECT_TRUE(IsGone(deleted));
  EXPECT_EQ(CountOf(referenced), "2");
  ExpectNoRunLeftBehind();
}

// A post action that runs another delete first, as the clean-up of a quote may.
std::function<int(YrObjMsg*)> post_action;
// A lambda with captures does not convert to a function pointer, so this plain function reaches it
// through the variable above.
int RunPostAction(YrObjMsg* msg) { return post_action(msg); }

TEST_F(NetDelete, KeepsTheStateOfTheOuterRunAcrossANestedOne) {
  const int outer = Holder(), inner = Holder();
  post_action = [&](YrObjMsg* msg) {
    EXPECT_EQ(NetDeleteEntity(inner), 0);
    // The inner run has ended by now. It must give back the flag and the added set as it found
    // them, because the outer post action has yet to run on them.
    EXPECT_TRUE(YrNetOpState::delete_in_progress);
    EXPECT_TRUE(YrNetOpState::HasIdx(YrNetOpState::AddedSet(), outer));
    return EntityDeletePost(msg);
  };
  {
    const YrNetRunFlag deleting(YrNetOpState::delete_in_progress);
    EXPECT_EQ(RunNetDelete(outer, EntityDeleteMethod, RunPostAction), 0);
  }
  // The lambda refers to locals of this test, so it must not outlive them in the global.
  post_action = nullptr;
  EXPECT_TRUE(IsGone(outer));
  EXPECT_TRUE(IsGone(inner));
  ExpectNoRunLeftBehind();
}

}  // namespace
}  // namespace TALVOR::KIVAN::DB::detail
