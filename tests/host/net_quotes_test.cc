/*
 * Runs net copies and net deletes on a simulated host and checks which quotes stay linked to their
 * targets, which are detached and which go. A link has two ends: the quote keeps its target's
 * index in field 0 of its external store, and the target keeps the quote's index in a
 * back-reference field of its other store. Tests make links through the quote classes, or forge
 * one end by hand, run the copy or delete, and then compare both ends and the reference counts.
 * The active task is shared state: a local quote is filed in the task that is active when it is
 * saved, so the order of activating and saving decides what a task's copy or delete takes along.
 */
#include "host/net_quotes.h"

#include <functional>
#include <vector>

#include "host/net_copy.h"
#include "host/net_delete.h"
#include "support/net_run_test.h"
#include "yrdb/property_builder.h"
#include "yrdb/quotes.h"
#include "yrdb/root_helper.h"
#include "yrdb/task_helper.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

// Holders and nodes declare the local quote's back-reference, as a module's type must. Quotes are
// made and asked as a module does, through the quote classes; the active task files them.
class NetQuotes : public NetRunTest {
 protected:
  // The field's default is the invalid index, so a holder or node that was never quoted reads as
  // naming no quote. The task is activated last, and before any test body runs, because saving a
  // quote needs an active task to file it in.
  void SetUp() override {
    NetRunTest::SetUp();
    for (EntityType type : {kHolder, kNode}) {
      YrPropertyBuilder properties(type.module, type.type);
      properties.AddField(kLocalQuoteField, kInvalidIndex);
      ASSERT_EQ(properties.Buid(), 0);
    }
    active_task_ = SavedTask();
    Activate(active_task_);
  }

  // Answers a value, so it checks with EXPECT: the ASSERT macros return without a value and
  // compile only in void functions. A failed save therefore shows up here, but the test goes on
  // with the bad index.
  static int SavedTask() {
    const int index = YrTaskHelper().Save().index;
    EXPECT_TRUE(IsValidIndex(index));
    return index;
  }
  static void Activate(int task) {
    EXPECT_EQ(YrRootHelper().WriteActiveTask(YrIdxToHandle(task)), 0);
  }
  // Null when the index names no task. DataAt passes that null on, whereas File and ListOf use the
  // result at once and so must be given a task's index.
  static YrTaskData* TaskAt(int index) {
    YrObjHandle handle{index};
    YrObjTask* task = nullptr;
    return GetTaskObjByHandle(&handle, &task) ? task->GetData() : nullptr;
  }
  static void File(int task, int entity) { ASSERT_EQ(TaskAt(task)->AddObject(entity), 0); }
  // Members of one module and type, in the task's own order. The task-copy test counts on that
  // order matching the order of filing, since it tells the copies apart by position.
  static std::vector<int> ListOf(int task, EntityType type) {
    std::vector<int> members;
    TaskAt(task)->ReadAllObjects(type.module, type.type, members);
    return members;
  }

  // Saving stores the quote and links both ends. An entity that already has a valid local quote
  // gets the same index back, so a repeated call makes no second quote.
  static int LocalQuoteOf(int entity) {
    return YrDbLocalQuote(YrIdxToHandle(entity), 0).Save().index;
  }
  // Also gives the task a task quote if it has none, and holds one reference to it. Several tests
  // rely on this and read the task quote from the task's back-reference without saving one
  // themselves.
  static int CrossQuoteOf(int entity, int task) {
    return YrDbCrossQuote(YrIdxToHandle(entity), YrIdxToHandle(task)).Save().index;
  }
  static int TaskQuoteOf(int task) { return YrDbTaskQuote(YrIdxToHandle(task), 0).Save().index; }

  // The quote that an entity (kCrossQuoteField, kLocalQuoteField) or a task (kTaskQuoteField)
  // names; -1 when it names none, -2 when the index names neither.
  static YrObjData* DataAt(int index) {
    // An entity is tried first and a task second; an index that is neither gives null, which
    // BackRef turns into -2.
    if (EntityAt(index)) return EntityAt(index)->GetData();
    return TaskAt(index);
  }
  static int BackRef(int index, std::uint32_t field) {
    const YrObjData* data = DataAt(index);
    int quote = -2;
    if (data) data->SelectStore(false).AutoRead<int>(field, quote, kInvalidIndex);
    return quote;
  }
  // Writes the target's end of a link and leaves the quote's end alone, so a test can build a pair
  // that disagrees: the object names a quote that names some other target.
  static void SetBackRef(int index, std::uint32_t field, int quote) {
    YrObjData* data = DataAt(index);
    ASSERT_EQ(data->SelectStore(false).AutoWrite<int>(field, quote), 0);
    data->GetChangeState().ResetCopies();
  }
  // A detached quote answers -1, an index that names no entity -2. The difference matters to
  // ExpectDetached, which thereby also proves that the quote object still exists.
  static int QuoteTarget(int quote) {
    int target = -2;
    if (EntityAt(quote)) EntityAt(quote)->GetData()->SelectStore(true).Read<int>(0, target);
    return target;
  }
  // The back-reference field selects the quote class; a field that is neither the task's nor the
  // cross quote's is taken as the local one.
  static bool IsValidQuote(int quote, std::uint32_t field) {
    const YrHandle handle = YrIdxToHandle(quote);
    if (field == kTaskQuoteField) return YrDbTaskQuote(handle).IsValid();
    if (field == kCrossQuoteField) return YrDbCrossQuote(handle).IsValid();
    return YrDbLocalQuote(handle).IsValid();
  }

  // The target and its quote name each other, and the quote class agrees.
  static void ExpectLinked(int target, std::uint32_t field, int quote) {
    SCOPED_TRACE("target " + std::to_string(target) + ", quote " + std::to_string(quote));
    EXPECT_TRUE(IsValidIndex(quote));
    EXPECT_EQ(BackRef(target, field), quote);
    EXPECT_EQ(QuoteTarget(quote), target);
    EXPECT_TRUE(IsValidQuote(quote, field));
  }
  // For quotes that outlive their target. A quote that was deleted itself is checked with IsGone
  // instead, because its target would read as -2 here.
  static void ExpectDetached(int quote, std::uint32_t field) {
    SCOPED_TRACE("quote " + std::to_string(quote));
    EXPECT_EQ(QuoteTarget(quote), -1);
    EXPECT_FALSE(IsValidQuote(quote, field));
  }

  // Reads the group element by element, in the order in which FillLinks was given the indices. The
  // -2 preset keeps an element that could not be read from passing as a real index or as "none".
  static std::vector<int> LinksAt(int from) {
    const YrFieldStore& store = EntityAt(from)->GetData()->SelectStore(true);
    std::uint32_t size = 0;
    store.ReadGroupSize(kLinks, size);
    std::vector<int> links;
    for (std::uint32_t i = 0; i < size; ++i) {
      YrReadOut<YrHandle> index = -2;
      store.ReadGroup<YrHandle>(kLinks, i, index);
      links.push_back(index);
    }
    return links;
  }

  // The task that SetUp made active. It is not updated when a test activates another one, so it
  // serves as the way back.
  int active_task_ = -1;
};

// The node goes along because the source links to it, so two local quotes have to be made anew:
// one for the copy of the source and one for the copy of the node. Each new quote is found through
// the back-reference of its copy and must differ from the original's.
TEST_F(NetQuotes, CopyOfAnEntityGetsLocalQuotesOfItsOwnAndNoCrossQuote) {
  const int source = Holder(), owned = Node();
  ASSERT_EQ(Link(source, kLink, owned), 0);
  const int local = LocalQuoteOf(source), owned_local = LocalQuoteOf(owned);
  const int cross = CrossQuoteOf(source, active_task_);

  const int copy = NetCopyEntity(source);
  ASSERT_GT(copy, 0);
  ExpectLinked(source, kLocalQuoteField, local);
  ExpectLinked(owned, kLocalQuoteField, owned_local);
  ExpectLinked(source, kCrossQuoteField, cross);
  // The source's copy is stored nowhere in the copy, so only the run knows its new index.
  const struct Copied {
    int copy, original_quote;
  } copies[] = {{copy, local}, {LinkAt(copy), owned_local}};
  for (const Copied& c : copies) {
    const int new_quote = BackRef(c.copy, kLocalQuoteField);
    EXPECT_NE(new_quote, c.original_quote);
    ExpectLinked(c.copy, kLocalQuoteField, new_quote);
    EXPECT_EQ(BackRef(c.copy, kCrossQuoteField), -1) << "the cross quote stays the original's";
  }
  ExpectNoRunLeftBehind();
  EXPECT_THAT(Alerts(), IsEmpty());
}

// For {3, 1} the source and two nodes refer to the quote, and one holder outside does too. The
// original ends with 3 + 1 = 4 references, while the new quote gets 3, because the outside holder
// is not copied and keeps naming the original. For {0, 2} the new quote starts with a count of 0.
TEST_F(NetQuotes, NewLocalQuoteCountsTheReferencesThatTheCopiesHoldToIt) {
  const struct Case { int from_copies, from_outside; } cases[] = {{3, 0}, {3, 1}, {0, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from_copies) + " from the copied objects, " +
                 std::to_string(c.from_outside) + " from outside");
    const int source = Holder(), quote = LocalQuoteOf(source);
    for (int i = 0; i < c.from_copies; ++i) {
      // The source itself is the first referrer. Later ones are nodes listed in the source's
      // links, so that they are copied with it and their copies must name the new quote.
      const int holder = i == 0 ? source : Node();
      if (holder != source) FillLinks(source, {holder});  // Uncounted: the node goes along.
      ASSERT_EQ(Link(holder, kLink, quote), 0);
    }
    for (int i = 0; i < c.from_outside; ++i) ASSERT_EQ(Link(Holder(), kLink, quote), 0);

    const int copy = NetCopyEntity(source);
    ASSERT_GT(copy, 0);
    const int new_quote = BackRef(copy, kLocalQuoteField);
    ExpectLinked(copy, kLocalQuoteField, new_quote);
    EXPECT_EQ(CountOf(new_quote), std::to_string(c.from_copies));
    EXPECT_EQ(CountOf(quote), std::to_string(c.from_copies + c.from_outside));
    if (c.from_copies > 0) {
      EXPECT_EQ(LinkAt(copy), new_quote);
      for (int node : LinksAt(copy)) EXPECT_EQ(LinkAt(node), new_quote);
    }
    ExpectLinked(source, kLocalQuoteField, quote);
  }
  ExpectNoRunLeftBehind();
}

TEST_F(NetQuotes, CopyLinksNoCopyToAnOriginalsQuote) {
  // A task and a free quote of an entity that stays behind go along as what the source references.
  const int task = SavedTask(), task_quote = TaskQuoteOf(task);
  const int stays = Holder(), quote_of_stays = LocalQuoteOf(stays), source = Holder();
  FillLinks(source, {task, quote_of_stays});  // Uncounted: both are copied.

  const int copy = NetCopyEntity(source);
  ASSERT_GT(copy, 0);
  // The copies keep the order of the source's links: first the task, then the quote. Neither copy
  // may point at an original, since the original's other end names only the original.
  const std::vector<int> links = LinksAt(copy);
  ASSERT_EQ(links.size(), 2u);
  EXPECT_NE(links[0], task);
  EXPECT_EQ(BackRef(links[0], kTaskQuoteField), -1) << "a copied task has no task quote";
  EXPECT_NE(links[1], quote_of_stays);
  EXPECT_EQ(QuoteTarget(links[1]), -1) << "the copy of a quote whose target stays names nothing";
  ExpectLinked(task, kTaskQuoteField, task_quote);
  ExpectLinked(stays, kLocalQuoteField, quote_of_stays);
  ExpectNoRunLeftBehind();
}

// The quote's own target decides whose it is, not who names it. Source and `stale` both name the
// quote, yet it names the source, so the source's copy gets the new quote and the copy of `stale`
// ends up with none.
TEST_F(NetQuotes, CopyGivesTheNewLocalQuoteToTheCopyOfItsOwnTargetAlone) {
  // `stale` names the source's quote as its own, as a part may hold it.
  const int source = Holder(), quote = LocalQuoteOf(source), stale = Node();
  FillLinks(source, {stale});
  SetBackRef(stale, kLocalQuoteField, quote);

  const int copy = NetCopyEntity(source);
  ASSERT_GT(copy, 0);
  const std::vector<int> links = LinksAt(copy);
  ASSERT_EQ(links.size(), 1u);
  ExpectLinked(copy, kLocalQuoteField, BackRef(copy, kLocalQuoteField));
  EXPECT_EQ(BackRef(links[0], kLocalQuoteField), -1);
  ExpectLinked(source, kLocalQuoteField, quote);
  ExpectNoRunLeftBehind();
}

TEST_F(NetQuotes, CopyOfATaskLinksTheCopiesToTheCopiesOfTheirQuotesOnly) {
  // `filed` has its local quote in the task; `elsewhere` has it in the active task, which stays.
  const int task = SavedTask(), filed = Holder(), elsewhere = Holder();
  File(task, filed);
  File(task, elsewhere);
  const int task_quote = TaskQuoteOf(task), cross = CrossQuoteOf(filed, task);
  const int quote_elsewhere = LocalQuoteOf(elsewhere);
  // The switch has to fall between the two saves. The quote of `elsewhere` is already filed in the
  // former active task and is not copied; the quote of `filed` is saved next, lands in the task's
  // list and is copied with it.
  Activate(task);
  const int quote_filed = LocalQuoteOf(filed);

  const int task_copy = NetCopyTask(task);
  ASSERT_GT(task_copy, 0);
  EXPECT_EQ(BackRef(task_copy, kTaskQuoteField), -1);
  // The first member is the copy of `filed`, the second that of `elsewhere`, following the order
  // of filing. Just one local quote was in the task, so one is expected in the copy.
  const std::vector<int> members = ListOf(task_copy, kHolder);
  const std::vector<int> quotes = ListOf(task_copy, {kBaseModule, kLocalQuoteType});
  ASSERT_EQ(members.size(), 2u);
  ASSERT_EQ(quotes.size(), 1u);
  ExpectLinked(members[0], kLocalQuoteField, quotes[0]);
  EXPECT_EQ(BackRef(members[0], kCrossQuoteField), -1);
  EXPECT_EQ(BackRef(members[1], kLocalQuoteField), -1) << "its quote did not go along";

  ExpectLinked(task, kTaskQuoteField, task_quote);
  ExpectLinked(filed, kCrossQuoteField, cross);
  EXPECT_EQ(YrDbCrossQuote(YrIdxToHandle(cross)).Task().index, task);
  // A count above 2 would mean that the copied task or entity had taken a reference to the
  // original's task quote.
  EXPECT_EQ(CountOf(task_quote), "2") << "the root's and the cross quote's";
  ExpectLinked(filed, kLocalQuoteField, quote_filed);
  ExpectLinked(elsewhere, kLocalQuoteField, quote_elsewhere);
  ExpectNoRunLeftBehind();
}

TEST_F(NetQuotes, DeleteDetachesTheQuotesOfWhatItDeletesAndOfNothingElse) {
  // `along` is referenced only from the deleted node, `survivor` from outside too.
  const int deleted = Node(), along = Holder(), survivor = Holder();
  FillLinks(deleted, {along, along, survivor});
  // FillLinks leaves the counts alone, so they are set by hand. Deleting the node gives back both
  // references to `along`, 2 - 2 = 0, and it goes; `survivor` loses one, 2 - 1 = 1, and stays.
  SetCount(along, 2);
  SetCount(survivor, 2);
  const int task_quote = TaskQuoteOf(active_task_);
  const struct Quotes {
    int entity, local, cross;
  } quotes[] = {
      {deleted, LocalQuoteOf(deleted), CrossQuoteOf(deleted, active_task_)},
      {along, LocalQuoteOf(along), CrossQuoteOf(along, active_task_)},
      {survivor, LocalQuoteOf(survivor), CrossQuoteOf(survivor, active_task_)},
  };
  ASSERT_EQ(CountOf(task_quote), "4") << "the root's, and one from each cross quote";

  EXPECT_EQ(NetDeleteEntity(deleted), 0);
  EXPECT_TRUE(IsGone(deleted));
  EXPECT_TRUE(IsGone(along));
  // These quotes are filed in the active task, which stays, so they remain as objects without a
  // target. Two cross quotes let go of the task quote, which takes its count from 4 to 2.
  for (const Quotes& q : {quotes[0], quotes[1]}) {
    ExpectDetached(q.local, kLocalQuoteField);
    ExpectDetached(q.cross, kCrossQuoteField);
  }
  ExpectLinked(survivor, kLocalQuoteField, quotes[2].local);
  ExpectLinked(survivor, kCrossQuoteField, quotes[2].cross);
  EXPECT_EQ(CountOf(task_quote), "2") << "each detached cross quote let go of it";
  ExpectNoRunLeftBehind();
}

// A delete that fails leaves the task and its entities linked to their quotes.
TEST_F(NetQuotes, TaskDeleteDetachesItsTaskQuoteAndTheCrossQuotesOfItsEntitiesOnlyWhenItGoes) {
  // The call named in the first row is never armed, since a failure is set up only where
  // `host_deletes` is false. The other two rows break the delete at different points, and both
  // must leave the links as they were.
  const struct Case {
    const char* what;
    bool host_deletes;
    Call fails;
  } cases[] = {
      {"deleted", true, Call::kTouch},
      {"the host's delete fails", false, Call::kNetDelete},
      {"the walk fails", false, Call::kAddToList},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int task = SavedTask(), entity = Holder();
    File(task, entity);
    // No task quote is saved here: saving the cross quote made it, and the task's back-reference
    // tells its index.
    const int cross = CrossQuoteOf(entity, task), task_quote = BackRef(task, kTaskQuoteField);
    ASSERT_TRUE(IsValidIndex(task_quote));
    if (!c.host_deletes) simhost::FailCall(c.fails);

    // The answer alone is not enough: the task's presence must agree with it, and the quotes must
    // then match whichever outcome it was.
    EXPECT_EQ(NetDeleteTask(task), c.host_deletes ? 0 : -1);
    EXPECT_EQ(IsGone(task), c.host_deletes);
    if (c.host_deletes) {
      ExpectDetached(task_quote, kTaskQuoteField);
      ExpectDetached(cross, kCrossQuoteField);
    } else {
      ExpectLinked(task, kTaskQuoteField, task_quote);
      ExpectLinked(entity, kCrossQuoteField, cross);
      EXPECT_EQ(YrDbCrossQuote(YrIdxToHandle(cross)).Task().index, task);
    }
  }
  ExpectNoRunLeftBehind();
}

TEST_F(NetQuotes, DeleteOfAQuoteLeavesItsTargetFreeToTakeANewOne) {
  const int task = SavedTask(), entity = Holder();
  const struct Case {
    const char* what;
    int target;
    std::uint32_t field;
    // Called twice per row: once to make the quote that is deleted, and again to show that the
    // target accepts another. A back-reference left behind would still name the deleted quote.
    std::function<int()> save;
  } cases[] = {
      {"task quote", task, kTaskQuoteField, [&] { return TaskQuoteOf(task); }},
      {"cross quote", entity, kCrossQuoteField, [&] { return CrossQuoteOf(entity, task); }},
      {"local quote", entity, kLocalQuoteField, [&] { return LocalQuoteOf(entity); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int quote = c.save();
    ASSERT_EQ(NetDeleteEntity(quote), 0);
    EXPECT_TRUE(IsGone(quote));
    EXPECT_EQ(BackRef(c.target, c.field), -1);
    ExpectLinked(c.target, c.field, c.save());
  }
  // Trace of the count: 1 from the root, 2 with the first cross quote, 1 after its delete, 2 with
  // the new one. Giving the reference back twice would end at 1, not giving it back at 3.
  const int task_quote = BackRef(task, kTaskQuoteField);
  EXPECT_EQ(CountOf(task_quote), "2") << "the root's and the new cross quote's; the deleted "
                                         "cross quote's reference was given back once";
  ExpectNoRunLeftBehind();
}

// The entity is not filed in the task, but its local quote is, because the task was active during
// the save. The delete takes the quote from under an entity that stays, so it has to clear the
// back-reference at the entity's end.
TEST_F(NetQuotes, TaskDeleteLeavesTheEntitiesThatStayFreeOfTheLocalQuotesThatGo) {
  const int task = SavedTask(), entity = Holder();
  Activate(task);
  const int quote = LocalQuoteOf(entity);
  // Makes the lasting task active again before the other one is deleted, so that the quote saved
  // afterwards has a task to go into.
  Activate(active_task_);
  EXPECT_EQ(NetDeleteTask(task), 0);
  EXPECT_TRUE(IsGone(quote)) << "it was filed in the task";
  EXPECT_EQ(BackRef(entity, kLocalQuoteField), -1);
  ExpectLinked(entity, kLocalQuoteField, LocalQuoteOf(entity));
  ExpectNoRunLeftBehind();
}

TEST_F(NetQuotes, DeleteThatTakesACrossQuoteAlongWithItsEntityCountsItsReferencesOnce) {
  // The deleted node holds the cross quote's one reference, so the quote goes with the entity.
  const int deleted = Node(), entity = Holder(), cross = CrossQuoteOf(entity, active_task_);
  // The task quote has two references, the root's and the cross quote's. The cross quote is
  // reached twice, as a quote of the deleted entity and as a deleted object itself; handing back
  // its reference on both paths would leave 0 instead of 1.
  const int task_quote = BackRef(active_task_, kTaskQuoteField);
  FillLinks(deleted, {entity, cross});
  SetCount(cross, 1);
  ASSERT_EQ(CountOf(task_quote), "2");

  EXPECT_EQ(NetDeleteEntity(deleted), 0);
  EXPECT_TRUE(IsGone(entity));
  EXPECT_TRUE(IsGone(cross));
  EXPECT_EQ(CountOf(task_quote), "1");
  ExpectLinked(active_task_, kTaskQuoteField, task_quote);
  ExpectNoRunLeftBehind();
}

// The copy's local quote sits in the active task and so outlives the copy as a detached quote. The
// source's links must not be touched on the way.
TEST_F(NetQuotes, DeleteOfACopyLeavesTheOriginalsQuotes) {
  const int source = Holder(), local = LocalQuoteOf(source);
  const int cross = CrossQuoteOf(source, active_task_);
  const int copy = NetCopyEntity(source);
  ASSERT_GT(copy, 0);
  const int new_local = BackRef(copy, kLocalQuoteField);

  EXPECT_EQ(NetDeleteEntity(copy), 0);
  ExpectDetached(new_local, kLocalQuoteField);
  ExpectLinked(source, kLocalQuoteField, local);
  ExpectLinked(source, kCrossQuoteField, cross);
  ExpectNoRunLeftBehind();
}

TEST_F(NetQuotes, DeleteOfATaskCopyLeavesTheOriginalsQuotes) {
  const int task = SavedTask(), entity = Holder();
  File(task, entity);
  const int task_quote = TaskQuoteOf(task), cross = CrossQuoteOf(entity, task);
  // Activating the task first files the local quote in it, so the task's copy holds a copy of the
  // quote as well. That one is gone after the delete, not merely detached, since it was filed in
  // the deleted copy.
  Activate(task);
  const int local = LocalQuoteOf(entity);
  const int task_copy = NetCopyTask(task);
  ASSERT_GT(task_copy, 0);
  const int entity_copy = ListOf(task_copy, kHolder).at(0);
  const int new_local = BackRef(entity_copy, kLocalQuoteField);

  Activate(active_task_);
  EXPECT_EQ(NetDeleteTask(task_copy), 0);
  EXPECT_TRUE(IsGone(entity_copy));
  EXPECT_TRUE(IsGone(new_local));
  ExpectLinked(task, kTaskQuoteField, task_quote);
  ExpectLinked(entity, kCrossQuoteField, cross);
  ExpectLinked(entity, kLocalQuoteField, local);
  ExpectNoRunLeftBehind();
}

// A part written before the copies' links were mended holds copies that name the originals'
// quotes, and copies of quotes that name the originals' targets; deleting one must not detach them.
TEST_F(NetQuotes, DeleteOfAnObjectThatNamesAnothersQuotesLeavesThem) {
  // A delete may detach a quote only if both ends name each other. Here one end is forged each
  // time: two objects name quotes that belong to others, and one quote names an entity that has a
  // different quote.
  const int entity = Holder(), local = LocalQuoteOf(entity);
  const int cross = CrossQuoteOf(entity, active_task_);
  const int task_quote = BackRef(active_task_, kTaskQuoteField);
  const int stale = Holder(), stale_task = SavedTask();
  SetBackRef(stale, kLocalQuoteField, local);
  SetBackRef(stale, kCrossQuoteField, cross);
  SetBackRef(stale_task, kTaskQuoteField, task_quote);
  // Starts as the proper quote of another holder; the next line points its target at `entity`,
  // which goes on naming `local`.
  const int stale_quote = LocalQuoteOf(Holder());
  ASSERT_EQ(EntityAt(stale_quote)->GetData()->SelectStore(true).Write<int>(0, entity), 0);

  EXPECT_EQ(NetDeleteEntity(stale), 0);
  EXPECT_EQ(NetDeleteTask(stale_task), 0);
  EXPECT_EQ(NetDeleteEntity(stale_quote), 0);
  ExpectLinked(entity, kLocalQuoteField, local);
  ExpectLinked(entity, kCrossQuoteField, cross);
  ExpectLinked(active_task_, kTaskQuoteField, task_quote);
  ExpectNoRunLeftBehind();
}

TEST_F(NetQuotes, CopyReadBackFromAPartAndDeletedLeavesTheOriginalsLocalQuote) {
  const int source = Holder(), local = LocalQuoteOf(source);
  const int copy = NetCopyEntity(source);
  ASSERT_GT(copy, 0);
  const int new_local = BackRef(copy, kLocalQuoteField);
  std::string bytes;
  // Goes through the part's bytes in memory, so the links are checked as stored, under the same
  // indices as before.
  ASSERT_TRUE(simhost::WritePartBytes(bytes).ok());
  ASSERT_TRUE(simhost::ReadPartBytes(bytes).ok());
  ExpectLinked(copy, kLocalQuoteField, new_local);
  ExpectLinked(source, kLocalQuoteField, local);

  EXPECT_EQ(NetDeleteEntity(copy), 0);
  EXPECT_TRUE(IsGone(copy));
  ExpectDetached(new_local, kLocalQuoteField);
  ExpectLinked(source, kLocalQuoteField, local);
  // Saving again must find the existing quote; another index would mean that the delete had cut
  // the source's link.
  EXPECT_EQ(YrDbLocalQuote(YrIdxToHandle(source), 0).Save().index, local);
  ExpectNoRunLeftBehind();
  EXPECT_THAT(Alerts(), IsEmpty());
}

// The user holds quotes open while a net delete takes the entity that they name.
TEST_F(NetQuotes, HeldQuotesOfAnEntityThatADeleteTakesAnswerInvalid) {
  const int entity = Holder(), saved = LocalQuoteOf(entity);
  // Four states of a held object: `opened` has not been asked anything, `asked` has already
  // answered with its entity, `unsaved` was built from the entity and never stored, and `cross` is
  // of the other class. An answer remembered from before the delete would show in `asked`.
  YrDbLocalQuote opened(YrIdxToHandle(saved));
  YrDbLocalQuote asked(YrIdxToHandle(saved));
  ASSERT_EQ(asked.Entity().index, entity);
  ASSERT_TRUE(asked.IsValid());
  YrDbLocalQuote unsaved(YrIdxToHandle(entity), 0);
  YrDbCrossQuote cross(YrIdxToHandle(CrossQuoteOf(entity, active_task_)));
  ASSERT_TRUE(cross.IsValid());

  ASSERT_EQ(NetDeleteEntity(entity), 0);
  ASSERT_TRUE(IsGone(entity));
  EXPECT_FALSE(opened.IsValid());
  EXPECT_EQ(opened.Entity().index, kInvalidIndex) << "the delete detached it";
  EXPECT_FALSE(asked.IsValid());
  EXPECT_FALSE(unsaved.IsValid());
  EXPECT_FALSE(cross.IsValid());
  EXPECT_EQ(unsaved.Save().index, kInvalidIndex);
  EXPECT_EQ(asked.Save().index, saved) << "the stored quote saves as it is";
  EXPECT_FALSE(asked.IsValid());
  ExpectDetached(saved, kLocalQuoteField);
  ExpectNoRunLeftBehind();
  EXPECT_THAT(Alerts(), IsEmpty());
}

// A local quote goes with the task that it is filed in; the user's access to it reports instead.
TEST_F(NetQuotes, HeldQuoteThatADeleteTakesAnswersAsNoQuote) {
  const int task = SavedTask(), entity = Holder();
  Activate(task);
  const int saved = LocalQuoteOf(entity);
  Activate(active_task_);
  // Asked for its entity before the delete, so that the handle has been in use when its quote
  // disappears. Here the quote object itself goes, unlike in the test above, where it stays
  // without a target.
  YrDbLocalQuote held(YrIdxToHandle(saved));
  ASSERT_EQ(held.Entity().index, entity);

  ASSERT_EQ(NetDeleteTask(task), 0);
  ASSERT_TRUE(IsGone(saved));
  EXPECT_EQ(held.Handle().index, kInvalidIndex);
  EXPECT_FALSE(held.IsValid());
  EXPECT_EQ(held.Save().index, kInvalidIndex);
  EXPECT_EQ(BackRef(entity, kLocalQuoteField), -1);
  const int new_quote = LocalQuoteOf(entity);
  ExpectLinked(entity, kLocalQuoteField, new_quote);
  // The entity's new quote must not bring the old handle back to life.
  EXPECT_FALSE(held.IsValid());
  ExpectNoRunLeftBehind();
  EXPECT_THAT(Alerts(), IsEmpty());
}

}  // namespace
}  // namespace TALVOR::KIVAN::DB::detail
