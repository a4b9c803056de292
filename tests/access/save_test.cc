/*
 * Runs Access::Save against a simulated host and checks where the saved entity is listed, its
 * refer count, the handle that comes back, and what a refused save leaves behind. SetUp registers
 * a globally referable type, which is filed at the root; the other type goes to the active task,
 * so most tests first make one with SavedTask. A test then saves through an Access and reads the
 * result by other means: Filing for lists and counts, a Watcher for announcements, and Alerts for
 * reports. Failures are arranged before the call, and the same Access is often saved again
 * afterwards to show that nothing stuck.
 */
#include "host/perceiver_hub.h"
#include "support/attach_values.h"
#include "support/task_test.h"
#include "yrdb/helper_pimpl.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

// Registered globally referable, with kWeight = 7.
constexpr EntityType kShared = {1, 12};

class Save : public TaskTest {
 protected:
  // The type itself carries the globally referable flag, so an entity of kShared needs no call of
  // its own to be filed at the root.
  void SetUp() override {
    TaskTest::SetUp();
    YrRegisterHelper shared;
    shared.SetModule(kShared.module);
    shared.SetType(kShared.type);
    shared.SetVersion(3);
    shared.SetGlobalReferable(true);
    shared.AddField(kWeight, 7);
    ASSERT_TRUE(shared.Register());
  }

  // The entity has no index yet: until a save succeeds, its handle gives kInvalidIndex. The last
  // argument is the version, the same 3 that SetUp registers kShared with.
  static std::unique_ptr<Access> NewEntity(EntityType type = kListed) {
    return std::make_unique<Access>(type.module, type.type, 3);
  }

  // "root", "task" or "-" for where the entity is listed, and its refer count.
  static std::string Filing(int index, EntityType type, int task) {
    // Counts entries instead of looking for one, so that an entity filed twice can be told from
    // one filed once.
    const auto has = [&](const std::vector<int>& list) {
      return std::count(list.begin(), list.end(), index);
    };
    const auto root = has(ListOf(RootData(), type)), in_task = has(ListOf(TaskData(task), type));
    // Exactly one entry in exactly one of the two lists counts as filed. One entry in the task's
    // list and none in the root's gives "task"; two in the task's list, or one in each, give "-",
    // the same as no entry at all.
    const std::string where = root == 1 && !in_task ? "root" : in_task == 1 && !root ? "task" : "-";
    return where + " " + CountOf(index);
  }
};

TEST_F(Save, FilesANewEntityWhereItsFlagsSayWithItsFirstReferCount) {
  const int task = SavedTask(/*active=*/true);
  const struct Case {
    const char* what;
    EntityType type;
    std::function<void(Access&)> mark;
    const char* filing;
  } cases[] = {
      {"referable", kListed, [](Access&) {}, "task 0"},
      {"auto referable", kListed, [](Access& a) { a.SetAutoReferable(true); }, "task 1"},
      {"globally referable", kShared, [](Access&) {}, "root 1"},
      {"made globally referable", kListed, [](Access& a) { a.SetGlobalAutoReferable(false); },
       "root 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::unique_ptr<Access> entity = NewEntity(c.type);
    c.mark(*entity);
    const YrHandle saved = entity->Save();
    ASSERT_TRUE(IsValidIndex(saved.index));
    // The handle names the entity as a whole, so only its index is set.
    EXPECT_EQ(std::vector<int>({saved.reserved, saved.field, saved.owner}),
              std::vector<int>({-1, -1, -1}));
    EXPECT_EQ(entity->Handle().index, saved.index);
    EXPECT_EQ(Filing(saved.index, c.type, task), c.filing);

    YrObjEntity* stored = nullptr;
    ASSERT_TRUE(GetEntityObj(saved.index, &stored));
    EXPECT_EQ(Weight(stored), "7");
    // The write goes through the Access while the weight is read through the stored object, so 8
    // shows that after the save both work on the same data.
    EXPECT_EQ(entity->Write(kWeight, true, 8), 0) << "the stored entity takes changes";
    EXPECT_EQ(Weight(stored), "8");
    EXPECT_TRUE(stored->GetData()->GetChangeState().IsEnabled());
    EXPECT_EQ(stored->GetData()->GetChangeState().UseCount(), 1);
    // A second save must neither list the entity again, which would turn the filing into "-", nor
    // count it again, which would make "task 1" into "task 2".
    EXPECT_EQ(entity->Save().index, saved.index);
    EXPECT_EQ(Filing(saved.index, c.type, task), c.filing) << "filed once";
  }
  EXPECT_THAT(Alerts(), IsEmpty());
}

TEST_F(Save, GivesAStoredEntityItsHandleBackUnchangedAfterTellingAndTouching) {
  const int task = SavedTask(/*active=*/true);
  const int index = StoredEntity()->GetIdx();
  Watcher watcher;
  ASSERT_EQ(AddPerceiver(kListed.module, kListed.type, &watcher), 0);
  // The 5 and 7 differ from the -1 that a new entity gets, so a handle built afresh by Save would
  // be noticed.
  Access entity(YrHandle{index, -1, 5, 7});
  // Taken after the Access exists, so that only the touch made by Save is counted.
  const int touches = Touches();
  const YrHandle saved = entity.Save();
  EXPECT_EQ(std::vector<int>({saved.index, saved.reserved, saved.field, saved.owner}),
            std::vector<int>({index, -1, 5, 7}));
  EXPECT_EQ(Touches(), touches + 1);
  EXPECT_EQ(Filing(index, kListed, task), "- 0") << "nothing is filed";
  EXPECT_THAT(watcher.log, ElementsAre("change 1/10 #" + std::to_string(index)));
  // The hub was given the address of a local, so the watcher is taken out before it goes out of
  // scope.
  DelPerceiver(&watcher);
}

TEST_F(Save, TellsThePerceiversOnceOfTheUnsavedEntity) {
  SavedTask(/*active=*/true);
  Watcher watcher;
  ASSERT_EQ(AddPerceiver(kListed.module, kListed.type, &watcher), 0);
  int saved = kInvalidIndex;
  {
    // The inner scope ends the Access while the watcher still listens. The change is told before
    // the block exists, hence #-1, and the release afterwards carries the index that the save
    // gave.
    const std::unique_ptr<Access> entity = NewEntity();
    saved = entity->Save().index;
    EXPECT_THAT(watcher.log, ElementsAre("change 1/10 #-1"));
  }
  EXPECT_EQ(watcher.log.back(), "release 1/10 #" + std::to_string(saved));
  DelPerceiver(&watcher);
  EXPECT_FALSE(YrPerceiverHub::GetInstance().IsBusy());
}

TEST_F(Save, FailsSilentlyWhileTheEntityIsLockedOrAWriteIsBeingAnnounced) {
  SavedTask(/*active=*/true);
  YrObjEntity* stored = StoredEntity();
  const std::unique_ptr<Access> opened = Open(stored), fresh = NewEntity();
  YrTryMutex& mutex = stored->GetData()->GetMutex();
  // The unlock comes after the save on this same thread, so Save has to give up at once and cannot
  // wait for the mutex.
  ASSERT_TRUE(mutex.try_lock());
  EXPECT_EQ(opened->Save().index, kInvalidIndex);
  mutex.unlock();
  YrPerceiverHub::GetInstance().SetBusy(true);
  EXPECT_EQ(opened->Save().index, kInvalidIndex);
  EXPECT_EQ(fresh->Save().index, kInvalidIndex);
  YrPerceiverHub::GetInstance().SetBusy(false);
  EXPECT_EQ(fresh->Handle().index, kInvalidIndex);
  EXPECT_THAT(Alerts(), IsEmpty());
  // Both entities save normally once the lock and the busy flag are gone, so a refusal leaves no
  // state behind in either.
  EXPECT_EQ(opened->Save().index, stored->GetIdx());
  EXPECT_TRUE(IsValidIndex(fresh->Save().index));
}

TEST_F(Save, WithoutAnActiveTaskReportsTwiceAndLeavesTheEntityFree) {
  SavedTask();
  const std::unique_ptr<Access> entity = NewEntity();
  const int creations = BlockCreations();
  EXPECT_EQ(entity->Save().index, kInvalidIndex);
  // Reading the alerts also empties them, which is why the check after the next save can expect
  // none.
  EXPECT_THAT(Alerts(), ElementsAre(TaskError(-1), TaskError(-1)));
  simhost::SetEscape(true);
  EXPECT_EQ(entity->Save().index, kInvalidIndex) << "also when the report answers 0";
  simhost::SetEscape(false);
  EXPECT_THAT(Alerts(), IsEmpty());
  // Covers both refused saves: the missing task is found before a block is created, so there is
  // none to clean up.
  EXPECT_EQ(BlockCreations(), creations);
  EXPECT_EQ(entity->Handle().index, kInvalidIndex);

  const int task = SavedTask(/*active=*/true);
  const int saved = entity->Save().index;
  EXPECT_EQ(Filing(saved, kListed, task), "task 0");
}

// The active task comes from the root held open for that read alone: the root is given back as it
// was, and a root that cannot be opened refuses the save with its report twice, and then the
// task's, as for a part without an active task.
TEST_F(Save, ReadsTheActiveTaskFromTheRootAndGivesTheRootBack) {
  const int task = SavedTask(/*active=*/true);
  const int uses = RootData()->GetChangeState().UseCount();
  const std::unique_ptr<Access> entity = NewEntity();
  EXPECT_EQ(Filing(entity->Save().index, kListed, task), "task 0");
  EXPECT_EQ(RootData()->GetChangeState().UseCount(), uses);

  const std::unique_ptr<Access> refused = NewEntity();
  const int creations = BlockCreations();
  // The root's failure leaves no task to be read, so the task's error carries -1, although a task
  // is active in the part.
  simhost::FailCall(Call::kBlockImpl);
  EXPECT_EQ(refused->Save().index, kInvalidIndex);
  EXPECT_THAT(Alerts(), ElementsAre(RootError(RootIndex()), RootError(RootIndex()), TaskError(-1),
                                    TaskError(-1)));
  EXPECT_EQ(BlockCreations(), creations);
  EXPECT_EQ(refused->Handle().index, kInvalidIndex);
  EXPECT_EQ(RootData()->GetChangeState().UseCount(), uses);
}

// A save in a part without a root makes one, which carries the product's version as any root
// made for the part does, and has its changes tracked.
TEST_F(Save, GivesTheRootThatItMakesTheProductsVersion) {
  simhost::NewPart();
  simhost::SetVersionText("4.2");
  const std::unique_ptr<Access> entity = NewEntity();
  EXPECT_EQ(entity->Save().index, kInvalidIndex) << "no task is active in a new part";
  EXPECT_THAT(Alerts(), ElementsAre(TaskError(-1), TaskError(-1)));
  // The save was refused, yet the root made on the way stays in the part, and the checks below
  // look at that one.
  ASSERT_GT(RootIndex(), 0);
  EXPECT_TRUE(RootData()->GetChangeState().IsEnabled());
  YrData<char> version{};
  EXPECT_EQ(YrRootHelper().ReadVersionNumCreated(version), 0);
  EXPECT_EQ(Text(version), std::string("4.2", 4)) << "with the NUL that a stored name ends with";
}

TEST_F(Save, LeavesTheEntityFreeWhenItsListOrItsBlockCannotBeMade) {
  const int task = SavedTask(/*active=*/true);
  { YrRootHelper root; }
  const struct Case {
    const char* what;
    EntityType type;
    Call call;
    Texts shown;
  } cases[] = {
      {"the task's touch", kListed, Call::kTouch, {TaskError(task)}},
      {"the root's touch", kShared, Call::kTouch, {RootError(RootIndex())}},
      {"the block", kListed, Call::kBlockCreate, {}},
      {"the block of a globally referable one", kShared, Call::kBlockCreate, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::unique_ptr<Access> entity = NewEntity(c.type);
    EXPECT_EQ(entity->Write(kWeight, true, 9), 0);
    // The failure is used up by the first save, so the second one below succeeds without a reset.
    simhost::FailCall(c.call);
    EXPECT_EQ(entity->Save().index, kInvalidIndex);
    EXPECT_EQ(Alerts(), c.shown);
    EXPECT_EQ(entity->Handle().index, kInvalidIndex);
    int weight = 0;
    EXPECT_EQ(entity->Read(kWeight, true, weight), 0);
    EXPECT_EQ(weight, 9) << "the free entity keeps its data";

    const int saved = entity->Save().index;
    EXPECT_EQ(Filing(saved, c.type, task), c.type.type == kShared.type ? "root 1" : "task 0");
  }
  // Two of the four cases are of kListed, and each was refused once and saved once. Two entries
  // mean that the refused attempts left none.
  EXPECT_EQ(ListOf(TaskData(task), kListed).size(), 2u);
}

TEST_F(Save, FilesAgainAStoredEntityThatTheHostsGroupRefused) {
  const int task = SavedTask(/*active=*/true);
  const std::unique_ptr<Access> entity = NewEntity();
  entity->SetAutoReferable(true);
  // The group fails after the block has been created and counted, so unlike the failures above
  // this one leaves a stored entity with a count of 1 that no list holds.
  simhost::FailCall(Call::kGroupCreate);
  EXPECT_EQ(entity->Save().index, kInvalidIndex);
  EXPECT_THAT(Alerts(), ElementsAre("error cae db"));
  const int stored = entity->Handle().index;
  ASSERT_TRUE(IsValidIndex(stored)) << "the entity is a block of the part";
  EXPECT_EQ(Filing(stored, kListed, task), "- 1");

  EXPECT_EQ(entity->Save().index, stored);
  // The retry only adds the missing entry: the count stays 1, where counting anew would give 2.
  EXPECT_EQ(Filing(stored, kListed, task), "task 1");
  EXPECT_EQ(entity->Save().index, stored);
  EXPECT_EQ(Filing(stored, kListed, task), "task 1");
}

}  // namespace
}  // namespace TALVOR::KIVAN::DB::detail
