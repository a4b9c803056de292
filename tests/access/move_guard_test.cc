/*
 * Tests the one shared record of handles in flight and the scoped guard that switches it on and
 * off. The flag and the set of indexes are driven directly here, with no entity or field behind
 * the handles, so what shows is the bookkeeping alone. The record takes handles only while it is
 * enabled and can be disabled only while it is empty, so a test that adds handles has to see them
 * gone before the flag goes off.
 */
#include "yrdb/move_guard.h"

#include "access/move_flight.h"
#include "support/library_test.h"
#include "yrdb/handle.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

using MoveGuard = LibraryTest;

YrEntityHeplerMoveGuardPr& Instance() { return *YrEntityHeplerMoveGuardPr::InitInstance(); }

// The reserved word -1 and the owner 7 are fixed, so two handles differ only in the index or field
// that a test varies.
YrHandle Handle(std::int32_t index, std::int32_t field) { return {index, -1, field, 7}; }

TEST_F(MoveGuard, EnablesTheOneInstanceForItsScope) {
  YrEntityHeplerMoveGuardPr* instance = YrEntityHeplerMoveGuardPr::InitInstance();
  ASSERT_NE(instance, nullptr);
  EXPECT_FALSE(instance->GetEnable());
  {
    YrHeplerMoveGuard guard;
    EXPECT_EQ(guard.Instance(), instance);
    EXPECT_TRUE(instance->GetEnable());
  }
  EXPECT_FALSE(instance->GetEnable());
  YrEntityHeplerMoveGuardPr::ExitInstance(instance);
  YrEntityHeplerMoveGuardPr::ExitInstance(nullptr);
  EXPECT_EQ(YrEntityHeplerMoveGuardPr::InitInstance(), instance) << "it lives until unload";
}

TEST_F(MoveGuard, SwitchesOnlyWithoutAHandleInFlightAndSaysWhetherTheFlagChanged) {
  YrEntityHeplerMoveGuardPr& flights = Instance();
  EXPECT_FALSE(flights.SetEnable(false));
  EXPECT_TRUE(flights.SetEnable(true));
  EXPECT_FALSE(flights.SetEnable(true));
  ASSERT_TRUE(flights.AddHandle(Handle(5, 1)));
  // Index 5 is still in flight, so the flag stays on and the call answers false; after the removal
  // below the same call succeeds.
  EXPECT_FALSE(flights.SetEnable(false));
  EXPECT_TRUE(flights.GetEnable());
  ASSERT_TRUE(flights.RemoveHandle(Handle(5, 1)));
  EXPECT_TRUE(flights.SetEnable(false));
  EXPECT_FALSE(flights.GetEnable());
}

TEST_F(MoveGuard, KeepsOneHandlePerIndexAndOnlyWhileEnabled) {
  YrEntityHeplerMoveGuardPr& flights = Instance();
  EXPECT_FALSE(flights.AddHandle(Handle(5, 1))) << "disabled";
  ASSERT_TRUE(flights.SetEnable(true));
  EXPECT_TRUE(flights.AddHandle(Handle(5, 1)));
  EXPECT_FALSE(flights.AddHandle(Handle(5, 2))) << "the index alone counts";
  EXPECT_TRUE(flights.AddHandle(Handle(-5, 1)));
  EXPECT_TRUE(flights.AddHandle(YrInValidHandle()));
  EXPECT_TRUE(YrMoveFlight::Holds(flights, -5) && YrMoveFlight::Holds(flights, -1));
  // This handle is made from the index alone, without the field 1 and owner 7 it was added with,
  // and still finds the entry.
  EXPECT_TRUE(flights.RemoveHandle(YrIdxToHandle(5)));
  EXPECT_FALSE(flights.RemoveHandle(YrIdxToHandle(5)));
  EXPECT_FALSE(YrMoveFlight::Holds(flights, 5));
  EXPECT_TRUE(flights.RemoveHandle(YrIdxToHandle(-5)) && flights.RemoveHandle(YrInValidHandle()));
  EXPECT_TRUE(flights.SetEnable(false));
  EXPECT_FALSE(flights.RemoveHandle(YrIdxToHandle(5))) << "disabled";
}

TEST_F(MoveGuard, StaysEnabledUntilTheLastOfNestedGuardsEnds) {
  auto outer = std::make_unique<YrHeplerMoveGuard>();
  {
    YrHeplerMoveGuard inner;
    EXPECT_TRUE(Instance().GetEnable());
  }
  EXPECT_TRUE(Instance().GetEnable());
  outer.reset();
  EXPECT_FALSE(Instance().GetEnable());
}

// Only a handle that a move took out of a field has a reference to give back.
TEST_F(MoveGuard, DropsAtItsEndTheHandlesAddedDirectly) {
  {
    YrHeplerMoveGuard guard;
    ASSERT_TRUE(guard.Instance()->AddHandle(Handle(5, 1)));
  }
  EXPECT_FALSE(Instance().GetEnable());
  EXPECT_THAT(Alerts(), IsEmpty()) << "no release was tried";
}

}  // namespace
}  // namespace TALVOR::KIVAN::DB::detail
