/*
 * Tests what the library answers about a host index: whether it names one of its own objects,
 * another host object or nothing, and whether it opens as a root, task or entity. The answers rest
 * on queries to the host, which the simulated host can be told to refuse. A refused class query
 * may be repeated once after the handle is refreshed; beyond that the answer is no, whatever the
 * question. A successful open adds a use count that the caller gives back with a release, while a
 * plain get adds none.
 */
#include "host/index_bridge.h"

#include "support/dummy_plugin.h"
#include "support/part_test.h"
#include "yrdb/messages.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

class IndexBridge : public PartTest {
 protected:
  // The names of the tests and opens that accept the index.
  static std::string Accepts(int index) {
    // These stay null unless an open succeeds, which lets the checks by handle below compare with
    // them.
    YrObjEntity* entity = nullptr;
    YrObjRoot* root = nullptr;
    YrObjTask* task = nullptr;
    YrObjHandle handle{index};
    EXPECT_EQ(IsEntityHandle(&handle), IsEntityIdx(index));
    EXPECT_EQ(IsTaskHandle(&handle), IsTaskIdx(index));
    // A braced list is evaluated from left to right, so the names keep this order. The opens that
    // succeed are not released here, so a test that checks use counts should not call this first.
    const std::pair<bool, const char*> answers[] = {
        {IsHostObjIdx(index), " host"},
        {YrIsCaeFamily(index), " cae"},
        {IsActiveCaeIdx(index), " active"},
        {IsEntityIdx(index), " entity"},
        {IsTaskIdx(index), " task"},
        {OpenEntityObj(index, entity), " open-entity"},
        {OpenRootObj(index, root), " open-root"},
        {OpenTaskObj(index, task), " open-task"},
    };
    EXPECT_EQ(GetEntityObjByHandle(&handle, nullptr), entity != nullptr);
    EXPECT_EQ(GetTaskObjByHandle(&handle, nullptr), task != nullptr);
    std::string names;
    for (const auto& [accepted, name] : answers) names += accepted ? name : "";
    // Each name brings its own leading space, so " cae" and " active" become "cae active". The
    // empty case is kept apart because substr(1) throws on an empty string.
    return names.empty() ? names : names.substr(1);
  }
};

TEST_F(IndexBridge, ClassifiesEveryKindOfIndex) {
  // The first shares class key 1 with the root but belongs to family 7, so the family has to
  // decide. The other two are in family 2: key 3 is neither task nor entity, while 999 counts as
  // an entity but does not open as one.
  DummyFactory other_family(7, 1), of_no_kind(2, 3), of_another_class(2, 999);
  // Both indices are taken before the host changes the objects, since a deleted object can no
  // longer be asked.
  const int inactive = StoredEntity()->GetIdx(), deleted = StoredEntity()->GetIdx();
  simhost::SetInactive(inactive, true);
  simhost::DeleteObject(deleted);

  const struct {
    const char* what;
    int index;
    YrIdxClass idx_class;
    const char* accepts;
    // Matches the start values of module and type in the loop, so a row without stored_as expects
    // GetIdxClass to leave both untouched.
    EntityType stored_as = {~0u, ~0u};
  } cases[] = {
      {"root", StoredRoot()->GetIdx(), kCaeObject, "cae active open-root", {0, 1}},
      {"task", StoredTask()->GetIdx(), kCaeObject, "cae active task open-task", {0, 2}},
      {"entity", StoredEntity()->GetIdx(), kCaeObject, "cae active entity open-entity", kListed},
      {"unlisted",
       StoredEntity(kUnlisted)->GetIdx(),
       kCaeObject,
       "cae active entity open-entity",
       {0, 30}},
      {"quote",
       StoredEntity({0, 4})->GetIdx(),
       kCaeObject,
       "cae active entity open-entity",
       {0, 30}},
      {"inactive", inactive, kCaeObject, "cae entity open-entity", kListed},
      {"class key 3", of_no_kind.AddBlock(), kCaeObject, "cae active", {0, 3}},
      {"another class", of_another_class.AddBlock(), kCaeObject, "cae active entity", {0, 999}},
      {"another family", other_family.AddBlock(), kHostObject, "host"},
      {"face", simhost::AddHostObject(), kHostObject, "host"},
      {"deleted", deleted, kNoObject, ""},
      {"unknown", 9999, kNoObject, ""},
      {"zero", 0, kNoObject, ""},
      {"invalid", -1, kNoObject, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ClassifyIdx(c.index), c.idx_class);
    EXPECT_EQ(Accepts(c.index), c.accepts);
    std::uint32_t module = ~0u, type = ~0u;
    // Module and type are fetched by separate calls, each with null for the other, which shows
    // that either may be left out.
    EXPECT_EQ(GetIdxClass(c.index, &module, nullptr), c.idx_class == kCaeObject);
    GetIdxClass(c.index, nullptr, &type);
    EXPECT_EQ(TypeKey(module, type), TypeKey(c.stored_as.module, c.stored_as.type));
  }
  EXPECT_THAT(Alerts(), IsEmpty());
}

TEST_F(IndexBridge, RefreshesAHandleOnceAndTrustsNoFailedQuery) {
  const int index = StoredEntity()->GetIdx();
  // Only the first class query fails, so the one after the refresh gives the answer.
  simhost::FailCall(Call::kObjectClass);
  EXPECT_TRUE(IsEntityIdx(index));

  // The two tests are opposites, yet both must say no: a failed query may not be read as "not
  // ours, so the host's".
  for (const auto test : {IsCaeFamilyIdx, IsHostObjIdx}) {
    simhost::FailCall(Call::kObjectClass, 1);
    simhost::FailCall(Call::kObjectClass, 2);
    EXPECT_FALSE(test(index));
    simhost::FailCall(Call::kBlockClass);
    EXPECT_FALSE(test(index));
  }

  simhost::FailCall(Call::kFillRecord);
  EXPECT_EQ(ClassifyIdx(index), kNoObject);
}

TEST_F(IndexBridge, OpensAfterOneRefreshOfTheHandleAndNeverAfterTwoFailedQueries) {
  YrObjEntity* const stored = StoredEntity();
  YrObjEntity* opened = nullptr;
  simhost::FailCall(Call::kObjectClass);
  EXPECT_TRUE(OpenEntityObj(stored->GetIdx(), opened));
  EXPECT_EQ(opened, stored);

  YrObjEntity* untouched = nullptr;
  simhost::FailCall(Call::kObjectClass, 1);
  simhost::FailCall(Call::kObjectClass, 2);
  EXPECT_FALSE(OpenEntityObj(stored->GetIdx(), untouched));
  // Here the refresh itself fails, so there is no second class query to rely on.
  simhost::FailCall(Call::kObjectClass);
  simhost::FailCall(Call::kUpdateHandle);
  EXPECT_FALSE(OpenEntityObj(stored->GetIdx(), untouched));
  simhost::FailCall(Call::kBlockImpl);
  EXPECT_FALSE(OpenEntityObj(stored->GetIdx(), untouched));
  EXPECT_EQ(untouched, nullptr);
  EXPECT_EQ(stored->GetData()->GetChangeState().UseCount(), 1) << "only the first open counts";
}

TEST_F(IndexBridge, CountsOpensAndReleases) {
  YrObjEntity* const stored = StoredEntity();
  YrObjEntity* opened = nullptr;
  EXPECT_TRUE(OpenEntityObj(stored->GetIdx(), opened) && OpenEntityObj(stored->GetIdx(), opened));
  // Does not count, which is why two opens and this call leave a use count of 2.
  EXPECT_TRUE(GetEntityObj(stored->GetIdx(), &opened));
  // A task's index is refused and leaves the pointer from the earlier opens in place.
  EXPECT_FALSE(OpenEntityObj(StoredTask()->GetIdx(), opened));
  EXPECT_EQ(opened, stored);
  EXPECT_EQ(stored->GetData()->GetChangeState().UseCount(), 2);

  EXPECT_TRUE(ReleaseObj(opened) && ReleaseObj(opened));
  // A release without an open is refused, and the count stays at 0 instead of wrapping round.
  EXPECT_FALSE(ReleaseObj(opened));
  EXPECT_EQ(stored->GetData()->GetChangeState().UseCount(), 0);
}

TEST_F(IndexBridge, KnowsWhetherABlockIsStillImplementedByAnObject) {
  YrObjTask* task = StoredTask();
  YrObjEntity* entity = StoredEntity();
  const int index = task->GetIdx();
  EXPECT_TRUE(IsBlockOf(index, task));
  EXPECT_FALSE(IsBlockOf(index, entity));
  EXPECT_FALSE(IsBlockOf(index, nullptr));
  simhost::FailCall(Call::kBlockImpl);
  EXPECT_FALSE(IsBlockOf(index, task)) << "a failed query is no answer";
  // With the block gone, the index must not match an object that is still alive either.
  simhost::DeleteObject(index);
  EXPECT_FALSE(IsBlockOf(index, entity));
}

}  // namespace
}  // namespace TALVOR::KIVAN::DB::detail
