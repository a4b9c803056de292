#include "access/refer.h"

#include "support/access_test.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

class Refer : public AccessTest {
 protected:
  // What the count becomes, or "refused".
  static std::string AfterAdd(int index) {
    const YrReferStep step = AddReferStep(index);
    if (!step.failed) return CountOf(index);
    EXPECT_EQ(step.result, -1);
    return "refused";
  }
};

TEST_F(Refer, CountsByTheFlagsOfTheEntity) {
  const struct Case {
    const char* what;
    std::uint32_t flags;
    const char* added[4];  // For the counts 0, 1, 2 and owned.
  } cases[] = {
      {"referable", kReferable, {"1", "2", "3", "refused"}},
      {"globally referable", kGlobalReferable | kCopyable, {"1", "2", "3", "refused"}},
      {"copyable only", kCopyable, {"owned", "refused", "refused", "refused"}},
      {"none", kEnabled | kValid, {"refused", "refused", "refused", "refused"}},
  };
  const std::uint32_t counts[] = {0, 1, 2, kOwned};
  for (const Case& c : cases) {
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(counts[i]));
      const int index = Target(c.flags, counts[i])->GetIdx();
      EXPECT_EQ(AfterAdd(index), c.added[i]);
      const Texts refused = {ListedError(index)};
      EXPECT_EQ(Alerts(), std::string(c.added[i]) == "refused" ? refused : Texts());
    }
  }
}

TEST_F(Refer, ReleasesByTheCountAloneAndDeletesAtTheLastReference) {
  const struct Case {
    std::uint32_t count;
    const char* released;
  } cases[] = {{0, "deleted"}, {1, "deleted"}, {2, "1"}, {3, "2"}, {kOwned, "deleted"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    const int index = Target(kReferable, c.count)->GetIdx();
    EXPECT_EQ(ReleaseRefer(index), 0);
    EXPECT_EQ(CountOf(index), c.released);
  }
  EXPECT_THAT(Alerts(), IsEmpty());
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
