// A simulation module's view: only the headers of include/, linked against the shared library.

#include <string>

#include <gtest/gtest.h>

#include "simhost/control.h"
#include "yrdb/alter_helper.h"
#include "yrdb/handle.h"
#include "yrdb/helper_pimpl.h"
#include "yrdb/init.h"
#include "yrdb/messages.h"
#include "yrdb/move_guard.h"
#include "yrdb/perceiver.h"
#include "yrdb/property_builder.h"
#include "yrdb/quote_pr.h"
#include "yrdb/quotes.h"
#include "yrdb/register_helper.h"
#include "yrdb/root_helper.h"
#include "yrdb/task_helper.h"

namespace {

using namespace TALVOR::KIVAN::DB;

// Does nothing on either event; it is only something to register and take away again.
struct Watcher : YrPerceiver {
  void OnChange(unsigned, unsigned, YrHandle, YrHelper::YrHelperPimpl*) override {}
  void OnRelease(unsigned, unsigned, YrHandle, YrHelper::YrHelperPimpl*) override {}
};

constexpr unsigned kMessage = 500;

// A module gives back what it registered before it unloads; so must every test here, which cannot
// reach the library's registries to empty them.
class Module : public ::testing::Test {
 protected:
  // Runs after each test, including one that an ASSERT cut short, so cleanup placed here is not
  // skipped. A test that got to its own YrDbBaseExit has it called a second time.
  ~Module() override {
    YrUnRegisterOmMethod(1, 10, kMessage);
    YrDbBaseExit();  // Again, in case the test stopped early.
    simhost::Reset();
  }

  // A new part, and the library started with the type (1, type) of the fields that `add` gives
  // it: by default one int field, 1.
  static void StartWithType(
      unsigned int type,
      void (*add)(YrRegisterHelper&) = [](YrRegisterHelper& helper) { helper.AddField(1, 2); }) {
    simhost::NewPart();
    // An ASSERT in here returns only from this function, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    ASSERT_EQ(YrDbBaseInit(), 0);
    YrRegisterHelper helper;
    helper.SetModule(1);
    helper.SetType(type);
    // The fields go in after module and type are set and before Register.
    add(helper);
    ASSERT_TRUE(helper.Register());
  }
};

TEST_F(Module, RegistersThroughTheSharedLibraryAndTheHostCallsBackIntoIt) {
  ASSERT_EQ(YrDbBaseInit(), 0);
  YrRegisterHelper type;
  YrReviserHelper revision;
  type.SetModule(1);
  type.SetType(10);
  type.AddField(1, 2.5);
  revision.SetModule(type.Module());
  revision.SetType(type.Type());
  EXPECT_TRUE(type.Register() && revision.Revise());
  YrAlterHelper alter;
  alter.SetModule(type.Module());
  alter.SetType(type.Type());
  alter.SetUpgradeRefer();
  EXPECT_TRUE(alter.AddMigrateField(0, 1, 1, 2) && alter.Alter());
  EXPECT_EQ(YrPropertyBuilder(1, 10).Buid(), 0);
  EXPECT_TRUE(YrMsgFilter().Filter());
  Watcher watcher;
  EXPECT_EQ(AddPerceiver(1, 10, &watcher), 0);
  // The registered pointer is to a local, so it has to be withdrawn before the test ends.
  DelPerceiver(&watcher);
  EXPECT_FALSE(YrIsCaeFamily(YrHandleToIdx(YrInValidHandle())));

  // Three libraries take part: the host's factory call, the library's object, the module's method.
  ASSERT_EQ(YrRegisterOmMethod(1, 10, kMessage, [](YrObjHandle*, YrObjMsg*) { return 0; }), 0);
  // The type's key packs the module into the upper 32 bits and the type into the lower: 1 << 32 |
  // 10 is 4294967306. The 1 must be 64 bits wide, since shifting a 32-bit int by 32 is undefined.
  YrDbBaseFac* factory = YrDbBaseFacGet(2, std::int64_t{1} << 32 | 10);
  YrDbBaseObj* entity = factory->Create();
  YrObjMsg msg{kMessage};
  EXPECT_EQ(entity->OnUserMsg(&msg), 0);
  // Goes back to the factory that made it, while the library is still started.
  factory->Delete(entity);
  EXPECT_EQ(YrDbBaseExit(), 0);
}

TEST_F(Module, ChangesAnEntityAndTheRootThroughTheExportedAccessObjects) {
  ASSERT_NO_FATAL_FAILURE(StartWithType(12));

  struct Counter : YrPerceiver {
    void OnChange(unsigned, unsigned, YrHandle, YrHelper::YrHelperPimpl* access) override {
      told = access;
    }
    void OnRelease(unsigned, unsigned, YrHandle, YrHelper::YrHelperPimpl*) override {}
    YrHelper::YrHelperPimpl* told = nullptr;
  } counter;
  ASSERT_EQ(AddPerceiver(1, 12, &counter), 0);
  {
    YrHelper::YrHelperPimpl entity(1, 12, 0);
    int value = 0;
    EXPECT_EQ(entity.Write(1, true, 5), 0);
    EXPECT_EQ(entity.Read(1, true, value), 0);
    EXPECT_EQ(value, 5);
    // The perceiver is given the address of the very object that wrote, not another access to the
    // same entity.
    EXPECT_EQ(counter.told, &entity);
    EXPECT_TRUE(entity.SetGlobalAutoReferable(false) && entity.IsGlobalReferable());
    YrData<char> name{};
    EXPECT_EQ(entity.WriteName({"probe", 5}) | entity.ReadName(name), 0);
    EXPECT_EQ(std::string(name.data, name.size), std::string("probe", 6));
    // Field 1 of the internal store is the name, apart from the int 5 in external field 1. Putting
    // "a " at position 0 gives "a probe": 7 characters and the terminating zero make the 8
    // compared below.
    EXPECT_EQ(entity.InsertInData(1, false, 0, {"a ", 2}) | entity.ReadName(name), 0);
    EXPECT_EQ(std::string(name.data, name.size), std::string("a probe", 8));
  }
  DelPerceiver(&counter);

  {
    YrRootHelper root;
    EXPECT_TRUE(root);
    double attached = 0;
    EXPECT_EQ(root.WriteAttach(1, true, 2.5), 0);
    EXPECT_EQ(root.ReadAttach(1, true, attached), 0);
    EXPECT_EQ(attached, 2.5);
  }
  EXPECT_TRUE(simhost::TakeAlerts().empty());
  // The inner blocks have closed this test's access objects by now, so the host's state and the
  // library go down with none of them left open.
  simhost::Reset();
  EXPECT_EQ(YrDbBaseExit(), 0);
}

TEST_F(Module, ReadsAndChangesGroupsThroughTheExportedAccessObject) {
  ASSERT_NO_FATAL_FAILURE(StartWithType(13, [](YrRegisterHelper& helper) {
    helper.AddGroupField(2, YR_TYPE_HANDLE);
    helper.AddGroupField(3, YR_TYPE_DOUBLE);
  }));
  {
    YrHelper::YrHelperPimpl entity(1, 13, 0);
    EXPECT_EQ(entity.PushbackGroup(3, true, 1.5), 0);
    EXPECT_EQ(entity.InsertGroup(3, true, 0, 0.5), 0);
    double values[3] = {};
    unsigned int count = 3;
    EXPECT_EQ(entity.ReadGroupAll(3, true, values, count), 0);
    EXPECT_EQ(count, 2u);
    // 0.5 was inserted before 1.5. Both and their sum are exact in binary, so no tolerance is
    // needed.
    EXPECT_EQ(values[0] + values[1], 2.0);
    // Both calls answer 0, but the second finds the handle already listed and adds nothing, so the
    // size below is 1.
    for (int i = 0; i < 2; ++i)
      EXPECT_EQ(entity.PushbackGroupUnique(2, true, YrInValidHandle(), false), 0);
    unsigned int size = 0;
    EXPECT_EQ(entity.ReadGroupSize(2, true, size), 0);
    EXPECT_EQ(size, 1u);
    EXPECT_EQ(entity.ClearGroup(2, true), 0);
  }
  EXPECT_TRUE(simhost::TakeAlerts().empty());
  simhost::Reset();
  EXPECT_EQ(YrDbBaseExit(), 0);
}

TEST_F(Module, MovesAHandleUnderAGuardWithoutChangingTheReferCount) {
  ASSERT_NO_FATAL_FAILURE(StartWithType(14, [](YrRegisterHelper& helper) {
    helper.AddField(1, YR_TYPE_HANDLE);
    helper.AddGroupField(2, YR_TYPE_HANDLE);
  }));
  {
    YrHelper::YrHelperPimpl target(1, 14, 0), holder(1, 14, 0);
    ASSERT_TRUE(target.SetGlobalAutoReferable(false) && holder.SetGlobalAutoReferable(false));
    const YrHandle stored = target.Save();
    ASSERT_TRUE(YrIsHandleValid(stored) && YrIsHandleValid(holder.Save()));
    ASSERT_EQ(holder.Write(1, true, stored), 0);
    // One for being saved and one for holder's field.
    EXPECT_EQ(YrHelper::YrHelperPimpl(stored).Refer(), 2);
    {
      YrHeplerMoveGuard guard;
      YrHandle out = YrInValidHandle();
      EXPECT_EQ(holder.MoveGetFromValue(guard.Instance(), 1, true, out), 0);
      // Asked between the two halves of the move, when the handle is in neither field.
      EXPECT_FALSE(guard.Instance()->SetEnable(false)) << "a handle is in flight";
      EXPECT_EQ(holder.MovePushbackToGroup(guard.Instance(), 2, true, out), 0);
    }
    // Leaving the block ended the guard, and the shared instance is off again.
    EXPECT_FALSE(YrEntityHeplerMoveGuardPr::InitInstance()->GetEnable());
    // listed starts invalid, so it cannot equal stored below unless the read has set it.
    YrHandle single = YrIdxToHandle(0), listed = YrInValidHandle();
    EXPECT_EQ(holder.Read(1, true, single) | holder.ReadGroup(2, true, 0, listed), 0);
    EXPECT_FALSE(YrIsHandleValid(single));
    EXPECT_TRUE(YrHandleEqual(listed, stored));
    // Still 2: the reference went from the single field to the group.
    EXPECT_EQ(YrHelper::YrHelperPimpl(stored).Refer(), 2);
  }
  EXPECT_TRUE(simhost::TakeAlerts().empty());
  simhost::Reset();
  EXPECT_EQ(YrDbBaseExit(), 0);
}

TEST_F(Module, SavesATaskAndFilesCopiesAndDeletesItsEntitiesThroughTheExportedAccessObjects) {
  ASSERT_NO_FATAL_FAILURE(StartWithType(10));

  {
    YrTaskHelper task;
    EXPECT_EQ(task.WriteName({"load case", 9}), 0);
    const YrHandle saved = task.Save();
    ASSERT_TRUE(YrIsHandleValid(saved));
    {
      YrRootHelper root;
      EXPECT_EQ(root.ReadTaskSize(), 1u);
      // Set before the entity is saved: the entity is expected among this task's objects below,
      // though nothing here adds it by a call.
      EXPECT_EQ(root.WriteActiveTask(saved), 0);
    }
    YrHelper::YrHelperPimpl entity(1, 10, 0);
    const YrHandle stored = entity.Save();
    ASSERT_TRUE(YrIsHandleValid(stored));
    YrHandle listed[2] = {};
    // Capacity going in, number found coming out. The second slot leaves room for an object too
    // many to be noticed.
    unsigned int count = 2;
    EXPECT_EQ(task.ReadAllObjects(1, 10, listed, count), 0);
    EXPECT_EQ(count, 1u);
    EXPECT_TRUE(YrHandleEqual(listed[0], stored));
    EXPECT_EQ(task.AddGeom(3, YrIdxToHandle(simhost::AddHostObject("face"))), 0);

    // Copied after the listing, so the count of 1 above does not include it.
    const YrHandle copy = entity.Copy();
    ASSERT_TRUE(YrIsHandleValid(copy));
    EXPECT_FALSE(YrHandleEqual(copy, stored));
    YrHelper::YrHelperPimpl copied(copy);
    EXPECT_EQ(copied.Delete(), 0);
    EXPECT_FALSE(YrIsHandleValid(copied.Handle()));
  }
  EXPECT_TRUE(simhost::TakeAlerts().empty());
  simhost::Reset();
  EXPECT_EQ(YrDbBaseExit(), 0);
}

TEST_F(Module, QuotesATaskAndAnEntityAndFindsTheQuotesAgainThroughTheExportedClasses) {
  ASSERT_NO_FATAL_FAILURE(StartWithType(15));  // No other test here gives (1, 15) field 9.
  YrPropertyBuilder properties(1, 15);
  properties.AddField(9, -1);  // So that the entity can name a local quote.
  ASSERT_EQ(properties.Buid(), 0);
  {
    const YrHandle task = YrTaskHelper().Save();
    ASSERT_EQ(YrRootHelper().WriteActiveTask(task), 0);
    const YrHandle entity = YrHelper(1, 15, 0).Save();

    const YrHandle task_quote = YrDbTaskQuote(task, 0).Save();
    const YrHandle cross = YrDbCrossQuote(entity, task).Save();
    const YrHandle local = YrDbLocalQuote(entity, 0).Save();
    for (const YrHandle quote : {task_quote, cross, local}) ASSERT_TRUE(YrIsHandleValid(quote));
    EXPECT_TRUE(YrHandleEqual(YrDbTaskQuote(task_quote).Task(), task));
    EXPECT_TRUE(YrHandleEqual(YrDbCrossQuote(cross).Task(), task));
    EXPECT_TRUE(YrHandleEqual(YrDbLocalQuote(local).Entity(), entity));
    // Quoting the same pair again answers the quote that exists, not a second one.
    EXPECT_TRUE(YrHandleEqual(YrDbCrossQuote(entity, task).Save(), cross));

    YrDbCrossQuotePr(cross).Clean();
    YrDbLocalQuotePr(local).Clean();
    YrDbTaskQuote(task_quote).Clean();
    // The handles are kept and opened again: a cleaned quote is known by IsValid answering false.
    EXPECT_FALSE(YrDbCrossQuote(cross).IsValid());
    EXPECT_FALSE(YrDbLocalQuote(local).IsValid());
    EXPECT_FALSE(YrDbTaskQuote(task_quote).IsValid());
  }
  EXPECT_TRUE(simhost::TakeAlerts().empty());
  simhost::Reset();
  EXPECT_EQ(YrDbBaseExit(), 0);
}

}  // namespace
