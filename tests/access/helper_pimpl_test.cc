/*
 * Follows an access object through its life: it opens an entity by handle or makes a free object
 * of a type, carries out writes, and on closing tells the perceivers and gives back its use count.
 * A write needs the entity's lock and a hub that is not busy; it then tells the perceivers,
 * touches the host on the first change and only after that changes the store. Some tests break
 * this chain at one of its steps, others delete or deactivate the entity while it is held, where
 * the access object must not use what is gone.
 */
#include "yrdb/helper_pimpl.h"

#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "host/object_store.h"
#include "host/perceiver_hub.h"
#include "support/access_test.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

// Listens to the listed type in each test, so that the log of watcher_ shows the changes and
// releases in their order.
class HelperPimpl : public AccessTest {
 protected:
  void SetUp() override {
    AccessTest::SetUp();
    ASSERT_EQ(AddPerceiver(kListed.module, kListed.type, &watcher_), 0);
  }

  static std::size_t LiveObjects() { return YrObjectStore::GetInstance().Size(); }
  // Each open access object adds one here; a count that is off after a close means that the open
  // and its close did not match.
  static int UseCount(const YrObj* object) {
    return object->GetData()->GetChangeState().UseCount();
  }
  static bool IsBusy() { return YrPerceiverHub::GetInstance().IsBusy(); }

  Watcher watcher_;
};

TEST_F(HelperPimpl, MakesAFreeObjectOfTheTypeThatTheHostNeverSeesAndDestroysIt) {
  const std::size_t before = LiveObjects();
  {
    Access access(kListed.module, kListed.type, 99);
    EXPECT_EQ(LiveObjects(), before + 1);
    EXPECT_EQ(access.Module(), kListed.module);
    EXPECT_EQ(access.Type(), kListed.type);
    EXPECT_EQ(access.Version(), 3);
    // A free object has no index in the host, so its handle carries -1 and its changes send no
    // touch, though the perceivers still hear of them.
    EXPECT_EQ(access.Handle().index, -1);
    EXPECT_EQ(access.Write(kWeight, true, 8), 0);
    int weight = 0;
    EXPECT_EQ(access.Read(kWeight, true, weight), 0);
    EXPECT_EQ(weight, 8);
  }
  EXPECT_EQ(LiveObjects(), before);
  EXPECT_EQ(Touches(), 0);
  EXPECT_THAT(watcher_.log, ElementsAre("change 1/10 #-1", "release 1/10 #-1"));
}

TEST_F(HelperPimpl, OfAnUnregisteredTypeFailsEveryChangeWithAReportAndStillTellsOfItsRelease) {
  Watcher result_watcher;
  ASSERT_EQ(AddPerceiver(0, 41, &result_watcher), 0);
  {
    Access access(0, 41, 1);
    EXPECT_EQ(access.Write(kWeight, true, 8), -1);
    simhost::SetEscape(true);
    EXPECT_EQ(access.WriteTimestamp(), 0);
    simhost::SetEscape(false);
    // The failed write gives this one line; WriteTimestamp fails as well, but under Escape it
    // returns 0 and reports nothing.
    EXPECT_THAT(Alerts(), ElementsAre(ErrorLine(-1, "0(V_MODULE_CAE)", "41(T_RESULT)")));
    // What Version() gives when there is no object behind the access; module and type are still
    // those asked for.
    EXPECT_EQ(access.Version(), 65535);
    EXPECT_EQ(access.Module(), 0u);
    EXPECT_EQ(access.Type(), 41u);
  }
  // No change line, since the writes failed before the perceivers were told.
  EXPECT_THAT(result_watcher.log, ElementsAre("release 0/41 #-1"));
  DelPerceiver(&result_watcher);
}

TEST_F(HelperPimpl, ReportsOnceWhenTheHandleNamesNoEntity) {
  const int root = StoredRoot()->GetIdx(), task = StoredTask()->GetIdx();
  const int face = simhost::AddHostObject("face");
  // Objects that are no entities and indexes that name nothing are treated alike.
  for (int index : {root, task, face, 0, -1, 999}) {
    SCOPED_TRACE(index);
    Access access(YrHandle{index, -1, 3, 4});
    EXPECT_THAT(Alerts(), ElementsAre(NoEntityError(index)));
    EXPECT_EQ(access.Module(), 0xFFFFFFFFu);
    EXPECT_EQ(access.Type(), 0xFFFFFFFFu);
    EXPECT_EQ(access.Version(), 65535);
    EXPECT_EQ(access.Handle().index, -1);
    EXPECT_EQ(access.Write(kWeight, true, 8), -1);
    EXPECT_THAT(Alerts(), ElementsAre(NoEntityError(index)));
  }
}

TEST_F(HelperPimpl, HoldsAStoredEntityOpenWithItsHandleAsGivenAndItsRegisteredType) {
  YrObjEntity* unlisted = StoredEntity(kUnlisted);
  // The field and owner values are arbitrary; opening must hand them back unchanged.
  const YrHandle given = {unlisted->GetIdx(), -1, kLink, 77};
  {
    Access access(given);
    EXPECT_EQ(UseCount(unlisted), 1);
    const YrHandle handle = access.Handle();
    EXPECT_EQ(std::tie(handle.index, handle.reserved, handle.field, handle.owner),
              std::tie(given.index, given.reserved, given.field, given.owner));
    EXPECT_EQ(access.Module(), kUnlisted.module) << "not the host's fallback class";
    EXPECT_EQ(access.Type(), kUnlisted.type);
    EXPECT_EQ(access.Version(), 3);
    Access second(given);
    EXPECT_EQ(UseCount(unlisted), 2);
  }
  EXPECT_EQ(UseCount(unlisted), 0);
  EXPECT_THAT(Alerts(), IsEmpty());
}

TEST_F(HelperPimpl, TouchesTheHostOncePerAccessObjectThatChangesTheEntity) {
  YrObjEntity* entity = StoredEntity();
  for (int weight : {8, 9}) {
    auto access = Open(entity);
    // The writes are 8, 9 and then 9, 10. Four changes through two access objects make two
    // touches.
    EXPECT_EQ(access->Write(kWeight, true, weight) | access->Write(kWeight, true, weight + 1), 0);
  }
  EXPECT_EQ(Touches(), 2);
  EXPECT_EQ(Weight(entity), "10");
}

TEST_F(HelperPimpl, TellsThePerceiversBeforeTheChangeAndRefusesAWriteFromThem) {
  YrObjEntity* entity = StoredEntity();
  auto access = Open(entity);
  Texts seen;
  watcher_.reaction = [&](Access* told) {
    seen.push_back(told == access.get() ? "this access" : "another");
    int weight = 0;
    told->Read(kWeight, true, weight);
    seen.push_back("before " + std::to_string(weight));
    // The outer write has the hub busy, so this write, the one on an unrelated free object and the
    // adding of a perceiver are all refused, while the read still works and sees the old 7.
    seen.push_back("nested " + std::to_string(told->Write(kWeight, true, 99)));
    seen.push_back("other " + std::to_string(Access(kListed.module, kListed.type, 0).SetValid(0)));
    Watcher late;
    seen.push_back("perceiver " + std::to_string(AddPerceiver(5, 5, &late)));
  };
  EXPECT_EQ(access->Write(kWeight, true, 8), 0);
  EXPECT_THAT(seen,
              ElementsAre("this access", "before 7", "nested -1", "other -1", "perceiver -1"));
  EXPECT_THAT(watcher_.log.front(), "change 1/10 #" + std::to_string(entity->GetIdx()));
  EXPECT_THAT(Alerts(), ElementsAre(ListedError(entity->GetIdx()), ListedError(-1)));
  EXPECT_EQ(Weight(entity), "8");
  EXPECT_FALSE(IsBusy());
}

TEST_F(HelperPimpl, FailsAtOnceWhileTheEntityIsLockedOrAWriteIsBeingAnnounced) {
  YrObjEntity* entity = StoredEntity();
  auto access = Open(entity);
  const std::string refused = ListedError(entity->GetIdx());
  YrTryMutex& mutex = entity->GetData()->GetMutex();

  // The thread ends with the mutex still locked, and the test's own thread unlocks it later, which
  // a std::mutex would not allow.
  std::thread([&] { ASSERT_TRUE(mutex.try_lock()); }).join();
  EXPECT_EQ(access->Write(kWeight, true, 8), -1);
  mutex.unlock();
  YrPerceiverHub::GetInstance().SetBusy(true);
  EXPECT_EQ(access->Write(kWeight, true, 8), -1);
  YrPerceiverHub::GetInstance().SetBusy(false);

  EXPECT_THAT(Alerts(), ElementsAre(refused, refused));
  // The refusals come before any announcement or touch.
  EXPECT_THAT(watcher_.log, IsEmpty());
  EXPECT_EQ(Touches(), 0);
  EXPECT_EQ(access->Write(kWeight, true, 8), 0);
  EXPECT_EQ(Weight(entity), "8");
}

TEST_F(HelperPimpl, LeavesTheEntityAsItWasWhenTheHostRefusesTheTouch) {
  YrObjEntity* entity = StoredEntity();
  auto access = Open(entity);
  simhost::FailCall(Call::kTouch);
  EXPECT_EQ(access->Write(kWeight, true, 8), -1);
  EXPECT_THAT(Alerts(), ElementsAre(ListedError(entity->GetIdx())));
  // The perceivers had already heard of the change when the touch failed, but the store still
  // holds 7.
  EXPECT_EQ(watcher_.log.size(), 1u);
  EXPECT_EQ(Weight(entity), "7");
  EXPECT_FALSE(IsBusy());
  EXPECT_EQ(access->Write(kWeight, true, 8), 0);
}

TEST_F(HelperPimpl, ClearsTheBusyFlagAndTheLockWhenAPerceiverThrows) {
  YrObjEntity* entity = StoredEntity();
  auto access = Open(entity);
  watcher_.reaction = [](Access*) { throw std::runtime_error("perceiver"); };
  // The exception stops inside Write and becomes a -1. Were the busy flag or the lock left set,
  // the next write would be refused too.
  EXPECT_EQ(access->Write(kWeight, true, 8), -1);
  EXPECT_FALSE(IsBusy());
  watcher_.reaction = nullptr;
  EXPECT_EQ(access->Write(kWeight, true, 9), 0);
  EXPECT_EQ(Weight(entity), "9");
}

TEST_F(HelperPimpl, LeavesAnEntityThatWasDeletedMeanwhileAlone) {
  YrObjEntity* entity = StoredEntity();
  const int index = entity->GetIdx();
  {
    auto access = Open(entity);
    // The close that follows must not give back a use count to the destroyed object.
    simhost::DeleteObject(index);
  }
  // As after its own Delete, the access object names no entity any more.
  EXPECT_THAT(watcher_.log, ElementsAre("release 1/10 #-1"));
  EXPECT_THAT(Alerts(), IsEmpty());
}

// An open that the host fails after its first step must take no use count, and its close must
// give back none: the count of the access object that holds the entity stays whole.
TEST_F(HelperPimpl, RaisesNoUseCountWhenTheHostFailsTheOpenHalfWay) {
  YrObjEntity* entity = StoredEntity();
  const int index = entity->GetIdx();
  auto holder = Open(entity);
  const struct {
    const char* name;
    std::vector<std::pair<Call, int>> faults;
  } cases[] = {
      {"class twice", {{Call::kObjectClass, 1}, {Call::kObjectClass, 2}}},
      {"class, then the refresh", {{Call::kObjectClass, 1}, {Call::kUpdateHandle, 1}}},
      {"implementation", {{Call::kBlockImpl, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each pair arms one failure, for the nth call of that kind during the open below.
    for (const auto& [call, nth] : c.faults) simhost::FailCall(call, nth);
    {
      Access failed(YrIdxToHandle(index));
      EXPECT_EQ(failed.Handle().index, kInvalidIndex);
      EXPECT_EQ(UseCount(entity), 1);
    }
    // Were the failed open to give back a count it never took, this would be 0 although holder is
    // still open.
    EXPECT_EQ(UseCount(entity), 1);
    EXPECT_THAT(Alerts(), ElementsAre(NoEntityError(index)));
  }
  holder.reset();
  EXPECT_EQ(UseCount(entity), 0);
}

// A net delete through a second access object destroys the object that the first holds: the first
// hears of it, reports, and its close reaches into nothing (the sanitizers catch a stale pointer).
TEST_F(HelperPimpl, HeldWhileAnotherAccessObjectDeletesItAndThenLeavesItAlone) {
  const int index = StoredEntity()->GetIdx();
  auto held = Open(index);
  ASSERT_EQ(Open(index)->Delete(), 0);
  ASSERT_THAT(Alerts(), IsEmpty());
  // Drops what the delete itself logged, so that only the close of held is checked below.
  watcher_.log.clear();
  int weight = 0;
  EXPECT_EQ(held->Read(kWeight, true, weight), -1);
  EXPECT_EQ(held->Handle().index, kInvalidIndex);
  // The report still names the old index, while the handle is already invalid.
  EXPECT_THAT(Alerts(), ElementsAre(ListedError(index)));
  held.reset();
  EXPECT_THAT(watcher_.log, ElementsAre("release 1/10 #-1"));
  EXPECT_THAT(Alerts(), IsEmpty());
}

// The object of an inactive block may be the host's to keep or destroy; an access object that
// closes does not count on it.
TEST_F(HelperPimpl, GivesBackItsUseCountUnlessTheBlockWasMadeInactiveMeanwhile) {
  YrObjEntity* entity = StoredEntity();
  // The plain case first: open and close leave the count where it was.
  Open(entity).reset();
  EXPECT_EQ(UseCount(entity), 0);
  {
    auto access = Open(entity);
    simhost::SetInactive(entity->GetIdx(), true);
  }
  EXPECT_EQ(UseCount(entity), 1);
  EXPECT_THAT(Alerts(), IsEmpty());
}

// The access object must not reach into the destroyed object: under the sanitizers a stale
// pointer fails here.
TEST_F(HelperPimpl, ReportsEveryCallOnAnEntityThatWasDeletedMeanwhile) {
  const int index = StoredEntity()->GetIdx();
  auto access = Open(index);
  simhost::DeleteObject(index);
  int weight = 0;
  unsigned int size = 0;
  EXPECT_EQ(access->Read(kWeight, true, weight), -1);
  EXPECT_EQ(access->Write(kWeight, true, 8), -1);
  EXPECT_EQ(access->ReadGroupSize(kWeight, true, size), -1);
  // Save and Copy return a handle, so they show failure by an invalid index instead of a -1
  // result.
  EXPECT_EQ(access->Save().index, kInvalidIndex);
  EXPECT_EQ(access->Copy().index, kInvalidIndex);
  EXPECT_EQ(access->Delete(), -1);
  EXPECT_EQ(access->Handle().index, kInvalidIndex);
  const std::string gone = "Db error: index = " + std::to_string(index) +
                           ", module = 1(V_MODULE_STRUCTURAL_BASE), type = 10";
  // Delete opens the record afresh, on the invalid handle now, and reports that too.
  EXPECT_THAT(Alerts(), ElementsAre(gone, gone, gone,
                                    "Db error: index = -1, module = 4294967295, type = 4294967295",
                                    "Db error: index = -1, module = 1(V_MODULE_STRUCTURAL_BASE), "
                                    "type = 10"));
}

}  // namespace
}  // namespace TALVOR::KIVAN::DB::detail
