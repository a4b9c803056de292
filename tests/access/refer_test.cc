#include "access/refer.h"

#include "support/access_test.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

// The rules by flags and counts are tested through handle writes, in scalar_access_test.cc.
using Refer = AccessTest;

TEST_F(Refer, RefusesACountThatWouldReachTheOwnedMarkOrWrapRound) {
  for (std::uint32_t full : {kOwned - 1, kOwned}) {
    const int index = Target(kReferable, full)->GetIdx();
    EXPECT_EQ(AddRefer(index), -1);
    EXPECT_EQ(CountOf(index), full == kOwned ? "owned" : std::to_string(full));
    EXPECT_THAT(Alerts(), ElementsAre(ListedError(index)));
  }
}

TEST_F(Refer, GivesTheUseCountBackAndClosesTheChangeSet) {
  YrObjEntity* target = Target(kReferable, 2);
  EXPECT_EQ(AddRefer(target->GetIdx()) | ReleaseRefer(target->GetIdx()), 0);
  EXPECT_EQ(target->GetData()->GetChangeState().UseCount(), 0);
  EXPECT_EQ(Touches(), 2) << "each change tells the host";
}

TEST_F(Refer, LeavesNothingAndHostObjectsUncountedAndRefusesOtherBlocks) {
  const int face = simhost::AddHostObject("face");
  for (int index : {0, -1}) EXPECT_EQ(AddRefer(index) | ReleaseRefer(index), 0);
  EXPECT_EQ(AddRefer(face), 0);
  EXPECT_TRUE(IsHostObjIdx(face));
  EXPECT_EQ(ReleaseRefer(face), 0);
  EXPECT_FALSE(IsHostObjIdx(face));
  EXPECT_THAT(Alerts(), IsEmpty());

  const int task = StoredTask()->GetIdx(), root = StoredRoot()->GetIdx();
  for (int index : {task, root, face, 999}) {
    EXPECT_EQ(AddRefer(index) + ReleaseRefer(index), -2);
    EXPECT_THAT(Alerts(), ElementsAre(NoEntityError(index), NoEntityError(index)));
  }
}

TEST_F(Refer, KeepsTheEntityAndItsCountWhenItsTouchOrItsDeleteFails) {
  const struct Case {
    Call failing;
    std::uint32_t count;
  } cases[] = {{Call::kTouch, 1}, {Call::kTouch, 2}, {Call::kNetDelete, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    const int index = Target(kReferable, c.count)->GetIdx();
    simhost::FailCall(c.failing);
    EXPECT_TRUE(ReleaseReferStep(index).failed);
    EXPECT_EQ(CountOf(index), std::to_string(c.count));
    EXPECT_THAT(Alerts(), ElementsAre(ListedError(index)));
  }
}

// Writing back the count found before would also drop the references counted meanwhile.
TEST_F(Refer, TakesBackOnlyTheReferenceItCountedAndDeletesNothing) {
  const struct Case {
    std::uint32_t flags, count;
    const char* taken_back;
  } cases[] = {
      {kReferable, 0, "1"}, {kReferable, 2, "3"}, {kCopyable, 0, "0"},  // Owned, and back to 0.
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    const int index = Target(c.flags, c.count)->GetIdx();
    YrTakenRefer taken;
    ASSERT_FALSE(AddReferStep(index, &taken).failed);
    if (c.flags & kReferable) {
      ASSERT_EQ(AddRefer(index), 0) << "counted meanwhile by another";
    }
    TakeBackRefer(taken);
    EXPECT_EQ(CountOf(index), c.taken_back);
    TakeBackRefer(YrTakenRefer{});
  }
  EXPECT_THAT(Alerts(), IsEmpty());
}

TEST_F(Refer, TellsARefusalUnderEscapeFromASuccess) {
  simhost::SetEscape(true);
  const YrReferStep refused = AddReferStep(Target(0, 0)->GetIdx());
  EXPECT_TRUE(refused.failed);
  EXPECT_EQ(refused.result, 0);
  EXPECT_FALSE(AddReferStep(Target(kReferable, 0)->GetIdx()).failed);
  EXPECT_THAT(Alerts(), IsEmpty());
}

}  // namespace
}  // namespace TALVOR::KIVAN::DB::detail
