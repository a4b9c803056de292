/*
 * Exercises the copying of entities and tasks: what the source owns is duplicated, what is
 * referenced elsewhere stays shared and has its count raised, and a failing run answers -1 and
 * leaves the shared count as it was. The tests build a small graph with the fixture's helpers,
 * copy it, and compare links and counts on both sides. Some go below the entry points and drive
 * RunNetCopy, EntityCopyMethod or DeepCopyTo themselves.
 */
#include "host/net_copy.h"

#include "host/net_run_scope.h"
#include "host/stored_indices.h"
#include "support/net_run_test.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

class NetCopy : public NetRunTest {
 protected:
  // An owner that owns a node and shares a holder referenced once from elsewhere.
  void SetUp() override {
    NetRunTest::SetUp();
    owner_ = Holder();
    owned_ = Node();
    shared_ = Holder();
    ASSERT_EQ(Link(owner_, kLink, owned_), 0);
    FillLinks(owner_, {shared_});
    SetCount(shared_, 2);  // From the owner's group and from elsewhere.
  }

  int owner_ = -1, owned_ = -1, shared_ = -1;
};

TEST_F(NetCopy, CopiesWhatTheEntityOwnsAndSharesWhatIsReferencedElsewhere) {
  const int copy = NetCopyEntity(owner_);
  ASSERT_GT(copy, owner_);
  const int owned_copy = LinkAt(copy);
  EXPECT_NE(owned_copy, owned_);
  EXPECT_FALSE(IsGone(owned_copy));
  EXPECT_EQ(CountOf(owned_copy), "owned");
  EXPECT_EQ(Show(EntityAt(copy)->GetData()->SelectStore(true), kLinks),
            "[" + std::to_string(shared_) + "]");
  // The 2 from the set-up plus the one held by the copy's own group.
  EXPECT_EQ(CountOf(shared_), "3");
  EXPECT_EQ(CountOf(copy), "0") << "the copy of the source starts unreferenced";
  EXPECT_EQ(LinkAt(owner_), owned_) << "the source keeps its own";
  // YrOmObjClass fills in the record pointer that the next check reads. The shared entity must not
  // keep a raised list flag once the run is over.
  YrObjHandle shared{shared_};
  YrOmObjClass(&shared);
  EXPECT_EQ(shared.record->list_flag, 0);
  ExpectNoRunLeftBehind();
  EXPECT_THAT(Alerts(), IsEmpty());
}

TEST_F(NetCopy, FailsWithoutACopyAndLeavesNoRunBehindWhenTheHostFails) {
  // All three failures hit the same owner_, so each pass also depends on the one before having
  // left the graph unchanged.
  for (Call call : {Call::kNetCopy, Call::kAddToList, Call::kNetMessage}) {
    SCOPED_TRACE(static_cast<int>(call));
    simhost::FailCall(call);
    // Pins down the next free index: a copy that the run began would get next + 1, which is the
    // slot checked below.
    const int next = simhost::AddHostObject();
    EXPECT_EQ(NetCopyEntity(owner_), -1);
    EXPECT_TRUE(IsGone(next + 1)) << "no copy stays in the part";
    EXPECT_EQ(CountOf(shared_), "2");
    ExpectNoRunLeftBehind();
  }
}

TEST_F(NetCopy, FailsWhenASharedEntityCannotBeTouched) {
  // Raising the count of shared_ needs a touch first. When that fails, the whole copy fails and
  // the count stays at 2.
  simhost::FailCall(Call::kTouch);
  EXPECT_EQ(NetCopyEntity(owner_), -1);
  EXPECT_EQ(CountOf(shared_), "2");
  ExpectNoRunLeftBehind();
}

TEST_F(NetCopy, AnswersFailureForACopyThatTheHostDidNotMake) {
  // The host's own method lists nothing of the library's choosing: the source is not listed.
  const YrOmMethodFn keep_out = [](YrObjHandle*, YrObjMsg*) { return 0; };
  // The method itself answers 0, so the -1 comes from the absent copy.
  EXPECT_EQ(RunNetCopy(owner_, keep_out, EntityCopyPost), -1);
  ExpectNoRunLeftBehind();
}

TEST_F(NetCopy, NeverWritesTheListFlagThroughARecordThatTheHostLeftUnset) {
  YrOmNetContext context;
  context.states[owner_] = -1;  // The source has been met.
  YrObjMsg msg;
  msg.context = &context;
  YrObjHandle unresolved{shared_};
  simhost::FailCall(Call::kFillRecord);
  // The method still succeeds and counts the reference, giving state 1, but must not go through
  // the null record to set the flag.
  EXPECT_EQ(EntityCopyMethod(&unresolved, &msg), 0);
  EXPECT_EQ(unresolved.record, nullptr);
  EXPECT_EQ(context.states[shared_], 1);
}

TEST_F(NetCopy, CopiesACycleOfOwnershipOnce) {
  const int a = Node(), b = Node();
  // The bitwise or evaluates both links, and the result is 0 only if both succeeded.
  ASSERT_EQ(Link(a, kLink, b) | Link(b, kLink, a), 0);
  const int a_copy = NetCopyEntity(a);
  ASSERT_GT(a_copy, 0);
  const int b_copy = LinkAt(a_copy);
  EXPECT_NE(b_copy, b);
  // The link back is redirected as well: the copied b leads to a_copy, not to a, so the copy is a
  // closed cycle of its own.
  EXPECT_EQ(LinkAt(b_copy), a_copy);
  EXPECT_EQ(LinkAt(a), b);
  ExpectNoRunLeftBehind();
}

TEST_F(NetCopy, CopiesATaskWithAllButItsGloballyReferableEntities) {
  YrObjTask* task = StoredTask();
  const int plain = Holder(), global = Holder();
  EntityAt(global)->GetData()->WriteFlags(kDefaultFlags | kGlobalReferable);
  // The writes below leave this count at 1. The copied group and the copied holder then add one
  // each, which gives the 3 expected after the copy.
  SetCount(global, 1);
  EntityAt(plain)->GetData()->SelectStore(true).Write<YrHandle>(kLink, global);
  ASSERT_EQ(task->GetData()->AddObject(plain) | task->GetData()->AddObject(global), 0);
  task->GetData()->SelectStore(false).Write<int>(kTaskQuoteField, 77);

  const int copy = NetCopyTask(task->GetIdx());
  ASSERT_GT(copy, 0);
  YrObjTask* task_copy = nullptr;
  YrObjHandle handle{copy};
  ASSERT_TRUE(GetTaskObjByHandle(&handle, &task_copy));
  std::vector<int> members;
  task_copy->GetData()->ReadAllObjects(kHolder.module, kHolder.type, members);
  ASSERT_EQ(members.size(), 2u);
  EXPECT_NE(members[0], plain);
  EXPECT_EQ(members[1], global) << "the globally referable entity stays shared";
  EXPECT_EQ(LinkAt(members[0]), global);
  EXPECT_EQ(CountOf(global), "3") << "once from the copied group, once from the copied holder";
  // Starts at 0, so a read that finds nothing cannot pass for the -1 that the copy must hold in
  // place of the source's 77.
  int quote = 0;
  task_copy->GetData()->SelectStore(false).Read<int>(kTaskQuoteField, quote);
  EXPECT_EQ(quote, -1) << "the copy has no task quote";
  ExpectNoRunLeftBehind();
}

TEST_F(NetCopy, GivesADeepCopyThatSharesNothingWithItsSourceAlsoWhileARunWritesInPlace) {
  YrObjTask* source = StoredTask();
  YrTaskData& data = *source->GetData();
  // Each part gets one index from a hundred of its own, so the final lists show which part a value
  // came from, and the added 1 shows which block.
  data.GetGeomGroupMap().Load({{3, 300}});
  data.GetObjectGroupMap().Load({{TypeKey(1, 10), 400}});
  data.SelectStore(true).AddField<YrHandle>(kLink, 500);
  YrDbBaseFac* factory = Factories().TaskFactory();
  auto* copy = static_cast<YrObjTask*>(factory->Create());
  ASSERT_EQ(source->DeepCopyTo(copy), 0);

  // With this flag up, the rewrite goes straight into the block's storage. If the copy still
  // shared storage with its source, the source would show 301, 401 and 501 too.
  const YrNetRunFlag copying(YrNetOpState::copy_in_progress);
  for (YrIndexPart part : kAllIndexParts) {
    EXPECT_EQ(RewriteStoredIndices(*copy->GetData(), part,
                                   [](int old_index, int& new_index) {
                                     new_index = old_index + 1;
                                     return true;
                                   }),
              0);
  }
  std::vector<int> indices, copied;
  for (YrIndexPart part : kAllIndexParts) {
    // Each call appends to the list, so after the loop it holds the indices of all parts in the
    // order of kAllIndexParts.
    CopyStoredIndices(data, part, indices);
    CopyStoredIndices(*copy->GetData(), part, copied);
  }
  EXPECT_THAT(indices, ElementsAre(300, 400, 500));
  EXPECT_THAT(copied, ElementsAre(301, 401, 501));
  factory->Delete(copy);
}

}  // namespace
}  // namespace TALVOR::KIVAN::DB::detail
