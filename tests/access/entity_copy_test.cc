/*
 * Checks what Copy makes of a stored entity: whether it may be copied, in which list the copy
 * lands and which reference count it starts with. Each test notes the index that the next object
 * will get and the number of host copies so far, then calls Copy. From these it can tell a refusal
 * before the host was asked from a copy that was made and deleted again. The fixture saves an
 * active task first, because copies that do not go to the root are filed there.
 */
#include <algorithm>

#include "host/perceiver_hub.h"
#include "support/task_test.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

class EntityCopy : public TaskTest {
 protected:
  void SetUp() override {
    TaskTest::SetUp();
    task_ = SavedTask(/*active=*/true);
  }

  // "root 1", "task 0": where the entity is listed and its refer count; "-" for neither.
  std::string Filing(int index) const {
    const auto has = [&](const std::vector<int>& list) {
      return std::count(list.begin(), list.end(), index);
    };
    const auto root = has(ListOf(RootData(), kListed));
    const auto in_task = has(ListOf(TaskData(task_), kListed));
    const std::string where = root == 1 && !in_task ? "root" : in_task == 1 && !root ? "task" : "-";
    return where + " " + CountOf(index);
  }

  static bool IsGone(int index) {
    YrObjHandle handle{index};
    return YrOmObjClass(&handle) == -1;
  }

  // The index that the next object of the part gets.
  static int NextIndex() { return simhost::AddHostObject() + 1; }

  int task_ = -1;
};

TEST_F(EntityCopy, CopiesACopyableEntityHeldByOneReferenceAtMostAndFilesItAsSaveWould) {
  // A copy's count depends on where it is filed and on its flags, not on its source: sources at 0
  // and at 1 give the same result. A source at 2 or owned is refused whatever its flags.
  const struct Case {
    const char* what;
    std::uint32_t flags;
    const char* copy[4];  // For the counts below.
  } cases[] = {
      {"referable", kReferable, {"refused", "refused", "refused", "refused"}},
      {"globally referable",
       kGlobalReferable | kCopyable,
       {"root 1", "root 1", "refused", "refused"}},
      {"copyable only", kCopyable, {"task 0", "task 0", "refused", "refused"}},
      {"auto referable", kCopyable | kAutoReferable, {"task 1", "task 1", "refused", "refused"}},
      {"none", kEnabled | kValid, {"refused", "refused", "refused", "refused"}},
  };
  const std::uint32_t counts[] = {0, 1, 2, kOwned};
  for (const Case& c : cases) {
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(counts[i]));
      // A fresh source for each count, with a weight of 8 in place of the default 7, so that the
      // copy is seen to carry the source's present value.
      YrObjEntity* source = Target(c.flags, counts[i]);
      source->GetData()->SelectStore(true).Write<int>(kWeight, 8);
      const int next = NextIndex(), copies = simhost::CallCount(Call::kNetCopy);
      const YrHandle copy = Open(source)->Copy();
      if (std::string(c.copy[i]) == "refused") {
        EXPECT_EQ(copy.index, -1);
        EXPECT_EQ(simhost::CallCount(Call::kNetCopy), copies) << "nothing tried";
        EXPECT_TRUE(IsGone(next));
      } else {
        EXPECT_EQ(std::vector<int>({copy.index, copy.reserved, copy.field, copy.owner}),
                  std::vector<int>({next, -1, -1, -1}));
        EXPECT_EQ(Filing(copy.index), c.copy[i]);
        YrObjEntity* made = nullptr;
        ASSERT_TRUE(GetEntityObj(copy.index, &made));
        EXPECT_EQ(Weight(made), "8");
        EXPECT_EQ(made->GetData()->ReadFlags(), c.flags);
      }
      EXPECT_EQ(CountOf(source->GetIdx()),
                counts[i] == kOwned ? "owned" : std::to_string(counts[i]));
      EXPECT_THAT(Alerts(), IsEmpty());
    }
  }
}

// A copy in the root's list that counted no reference for the list went at the first release of
// a field that held it.
TEST_F(EntityCopy, KeepsACopyInTheRootsListWhenAFieldLetsGoOfIt) {
  const int copy = Open(Target(kGlobalReferable | kCopyable, 1))->Copy().index;
  YrObjEntity* holder = StoredEntity(kHolder);
  // The copy starts at 1 for the root's list; this write makes it 2 and the next one brings it
  // back to 1, where it has to stay.
  ASSERT_EQ(Open(holder)->Write(kLink, true, YrIdxToHandle(copy)), 0);
  ASSERT_EQ(Open(holder)->Write(kLink, true, YrIdxToHandle(-1)), 0);
  EXPECT_EQ(Filing(copy), "root 1");
}

TEST_F(EntityCopy, GivesTheInvalidHandleAndShowsNothingWhenTheProtocolRefuses) {
  const struct Case {
    const char* what;
    bool refuse_touch, locked, busy;
  } cases[] = {
      {"the host refuses the touch", true, false, false},
      {"the entity is locked", false, true, false},
      {"a write is being announced", false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    YrObjEntity* source = Target(kCopyable, 0);
    // Opened before the obstacle is set up, so that the refusal comes from Copy and not from
    // opening.
    auto access = Open(source);
    if (c.refuse_touch) simhost::FailCall(Call::kTouch);
    if (c.locked) {
      ASSERT_TRUE(source->GetData()->GetMutex().try_lock());
    }
    YrPerceiverHub::GetInstance().SetBusy(c.busy);
    const int next = NextIndex();
    EXPECT_EQ(access->Copy().index, -1);
    EXPECT_TRUE(IsGone(next));
    EXPECT_THAT(Alerts(), IsEmpty());
    // The hub is one instance shared by all cases, so the flag is cleared before the next source
    // is made.
    YrPerceiverHub::GetInstance().SetBusy(false);
    if (c.locked) source->GetData()->GetMutex().unlock();
  }
  Access never_saved(kListed.module, kListed.type, 3);
  EXPECT_EQ(never_saved.Copy().index, -1);
  EXPECT_THAT(Alerts(), IsEmpty());
}

TEST_F(EntityCopy, ReportsTheMissingActiveTaskBeforeAnythingIsCopied) {
  ASSERT_EQ(YrTaskHelper(YrIdxToHandle(task_)).Delete(), 0);
  const int copies = simhost::CallCount(Call::kNetCopy);
  EXPECT_EQ(Open(Target(kCopyable, 0))->Copy().index, -1);
  EXPECT_THAT(Alerts(), ElementsAre(TaskError(-1), TaskError(-1)));
  // An unchanged count shows that the task is looked up before the host is asked to copy.
  EXPECT_EQ(simhost::CallCount(Call::kNetCopy), copies);
}

TEST_F(EntityCopy, DeletesACopyThatTheListRefusesAndGivesBackWhatItsReferencesCounted) {
  const int shared = Target(kReferable, 1)->GetIdx();
  YrObjEntity* source = StoredEntity(kHolder);
  ASSERT_EQ(Open(source)->Write(kLink, true, YrIdxToHandle(shared)), 0);
  ASSERT_EQ(CountOf(shared), "2");
  const int next = NextIndex();
  // The host's copy succeeds and the insert into the task's list fails, so by then there is a copy
  // to delete. Its link refers to the shared entity as well, and that reference has to be given
  // back for the count to end at 2.
  simhost::FailCall(Call::kGroupInsert);
  EXPECT_EQ(Open(source)->Copy().index, -1);
  EXPECT_THAT(Alerts(), ElementsAre("error cae db"));
  EXPECT_TRUE(IsGone(next));
  EXPECT_EQ(CountOf(shared), "2");
  EXPECT_THAT(ListOf(TaskData(task_), kHolder), IsEmpty());
}

TEST_F(EntityCopy, FailsWhenTheHostsCopyFails) {
  simhost::FailCall(Call::kNetCopy);
  EXPECT_EQ(Open(Target(kCopyable, 0))->Copy().index, -1);
  EXPECT_THAT(Alerts(), IsEmpty());
  EXPECT_THAT(ListOf(TaskData(task_), kListed), IsEmpty());
}

}  // namespace
}  // namespace TALVOR::KIVAN::DB::detail
