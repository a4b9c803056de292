// Fails each allocation of an operation in turn. A program of its own, since it replaces operator
// new.

#include <cstdlib>
#include <new>
#include <optional>

#include "access/move_flight.h"
#include "host/obj.h"
#include "host/object_store.h"
#include "schema/convert_field_type.h"
#include "schema/upgrade.h"
#include "simhost/control.h"
#include "simhost/memory_stream.h"
#include "simhost/object_table.h"
#include "support/read_block.h"
#include "support/record_bytes.h"
#include "support/store_test.h"
#include "yrdb/alter_helper.h"
#include "yrdb/handle.h"
#include "yrdb/helper.h"
#include "yrdb/helper_pimpl.h"
#include "yrdb/init.h"
#include "yrdb/messages.h"
#include "yrdb/move_guard.h"
#include "yrdb/property_builder.h"
#include "yrdb/quotes.h"
#include "yrdb/register_helper.h"
#include "yrdb/root_helper.h"
#include "yrdb/task_helper.h"

namespace {

int allocations_until_failure = 0;  // 0 fails none.

}  // namespace

void* operator new(std::size_t size) {
  if (allocations_until_failure > 0 && --allocations_until_failure == 0) throw std::bad_alloc();
  return std::malloc(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

namespace TALVOR::KIVAN::DB::detail {
namespace {

using OutOfMemory = LibraryTest;

// Runs `operation` with its nth allocation failing. False when it makes fewer than that.
template <typename Operation>
bool FailingAllocation(int nth, Operation operation) {
  allocations_until_failure = nth;
  operation();
  return std::exchange(allocations_until_failure, 0) == 0;
}

// `operation` returns whether it succeeded, which it must exactly when no allocation failed. Each
// round starts with a freshly loaded library.
template <typename Operation>
void ExpectFailureResults(Operation operation) {
  bool failed = true;
  for (int nth = 1; failed; ++nth) {
    DestroyProcessWideObjects();
    bool succeeded = false;
    failed = FailingAllocation(nth, [&] { succeeded = operation(); });
    ASSERT_EQ(succeeded, !failed) << "allocation " << nth;
    ASSERT_TRUE(failed || nth > 1) << "the operation allocates nothing";
  }
}

TEST_F(OutOfMemory, FailsTheExportedCallsWithoutAnException) {
  ExpectFailureResults([] {
    YrRegisterHelper type;
    type.SetModule(1);
    type.SetName("a name that is too long to lie in the string");
    type.AddField(1, 1);
    YrReviserHelper revision;
    revision.SetModule(1);
    revision.SetVersion(2);
    revision.AddGroupField(2, YR_TYPE_DATA);
    return type.Register() && revision.Revise();
  });
  ExpectFailureResults([] {
    YrPropertyBuilder builder(0, 3);
    builder.AddField(1, "a text that is too long to lie in the string");
    return YrPropertyBuilder(builder).Buid() == 0;
  });
  ExpectFailureResults([] {
    YrMsgFilter filter;
    filter.AddIgnore(1, 2, 3, 4);
    return YrMsgFilter(filter).Filter();
  });
  ExpectFailureResults([] {
    YrAlterHelper alter;
    alter.SetModule(1);
    alter.AddMigrateField(1, 2, 3, 4);
    return alter.Alter();
  });
  ExpectFailureResults([] { return YrDbBaseInit() == 0; });
}

TEST_F(OutOfMemory, LeavesAStoreAndItsSnapshotAsTheyWere) {
  bool failed = true;
  for (int nth = 1; failed; ++nth) {
    TrackedStore live, snapshot, copy;
    live.Fill();
    // Too long for a string's own room, so that the deep copy fails in the middle of its values.
    const std::string long_text(40, 'x');
    live.fields.AddField<Data>(kMissing + 1, long_text);
    live.state.Begin();
    live.fields.SnapshotTo(snapshot.fields);
    failed = FailingAllocation(nth, [&] {
      try {
        live.fields.DeepCopyTo(copy.fields);
        live.fields.PushbackGroup<Data>(kTexts, "w");
      } catch (const std::bad_alloc&) {
      }
    });
    EXPECT_EQ(live.Contents(), failed ? kFilled : FilledWith(kTexts, "[xy z w]")) << nth;
    EXPECT_EQ(snapshot.Contents(), kFilled);
    EXPECT_EQ(Show(live.fields, kMissing + 1), long_text) << nth;
  }
  EXPECT_EQ(YrContainerPool::GetInstance<Data>().Size(), 0u);
}

// A container is made in the slot that it takes; when making it fails, the slot goes back as it
// came: uncounted, first in line again, and its slab the empty one that the pool keeps.
TEST_F(OutOfMemory, GivesBackTheSlotOfAContainerThatFailsToBeMade) {
  const std::string long_text(40, 'x');
  std::string* const probe = YrContainerPool::CreateCopy<char>(std::string("p"));
  YrContainerPool::Release<char>(probe);
  YrContainerPool& pool = YrContainerPool::GetInstance<char>();
  ASSERT_EQ(pool.Slabs(), 1u);

  std::string* made = nullptr;
  ASSERT_TRUE(FailingAllocation(1, [&] {
    EXPECT_THROW(made = YrContainerPool::CreateCopy<char>(long_text), std::bad_alloc);
  }));
  EXPECT_EQ(pool.Size(), 0u);
  made = YrContainerPool::CreateCopy<char>(long_text);
  EXPECT_EQ(made, probe);
  EXPECT_EQ(*made, long_text);
  YrContainerPool::Release<char>(made);
  EXPECT_EQ(pool.Size(), 0u);
  EXPECT_EQ(pool.Slabs(), 1u);
}

TEST_F(OutOfMemory, LeavesTheNewFieldAndTheTrackingFlagWhenAConversionFails) {
  bool failed = true;
  int nth = 1;
  for (; failed; ++nth) {
    YrEntityData data(1, 10, 1, false);
    YrFieldStore store = data.SelectStore(true);
    store.AddField<long long>(1, std::numeric_limits<long long>::min());
    store.AddField<Data>(2, "before");
    data.GetChangeState().Enable();
    data.GetChangeState().Begin();
    failed = FailingAllocation(nth, [&] { ConvertFieldType(data, 1, 2); });
    EXPECT_EQ(Show(store, 2), failed ? "before" : "-9223372036854775808\0"s) << nth;
    EXPECT_TRUE(data.GetChangeState().IsEnabled()) << nth;
  }
  EXPECT_GT(nth, 2) << "the conversion allocates nothing";
}

TEST_F(OutOfMemory, FailsAnUpgradeAndKeepsTheStoredVersion) {
  YrRegisterHelper type;
  type.SetModule(1);
  type.SetType(10);
  type.SetVersion(2);
  type.AddField(1, Data{"a default that is too long to lie in the string", 47});
  ASSERT_TRUE(type.Register());
  bool failed = true;
  int nth = 1;
  for (; failed; ++nth) {
    const auto data = ReadBlock<YrEntityData>(1, 10, 1);
    int result = 0;
    failed = FailingAllocation(nth, [&] { result = UpgradeEntityData(*data); });
    EXPECT_EQ(result, failed ? -1 : 0) << nth;
    EXPECT_EQ(data->Header().Version(), failed ? 1 : 2) << nth;
    EXPECT_TRUE(data->GetChangeState().IsEnabled()) << nth;
  }
  EXPECT_GT(nth, 2) << "the upgrade allocates nothing";
}

TEST_F(OutOfMemory, FailsARecordReadAndKeepsNoBlock) {
  using R = RecordBytes;
  const R scalars = R().U8(6).U32(2).U32(1).U8(3).I32(5).U32(2).U8(13).Text(std::string(40, 'x'));
  const R groups = R().U8(7).I32(2).U32(3).U8(10).I32(1).F64(0.5).U32(4).U8(13).I32(1).Text("ab");
  const std::string record = R::Entity(scalars, groups).str();
  bool failed = true;
  for (int nth = 1; failed; ++nth) {
    YrObjEntity entity;
    simhost::MemoryStream in(record);
    int answer = 0;
    failed = FailingAllocation(nth, [&] { answer = entity.Io(&in); });
    // A failure in the upgrade after the read keeps what was read.
    EXPECT_EQ(answer, entity.GetData() ? 0 : -1) << nth;
  }
}

// A new entity, the root, a new task and a new entity through its facade, each written and read
// back; the task and the entities are saved.
bool UseAccessObjects() {
  const YrData<char> text = {"a text that is too long to lie in the string", 44};
  YrData<char> out{};
  YrHelper::YrHelperPimpl entity(1, 10, 0);
  const bool entity_used = entity.Write(1, true, text) == 0 && entity.Read(1, true, out) == 0 &&
                           entity.WriteName(text) == 0;
  YrRootHelper root;
  const bool root_used =
      root && root.WriteAttach(1, true, text) == 0 && root.ReadAttach(1, true, out) == 0;
  YrTaskHelper task;
  const bool task_used = task.WriteAttach(1, true, text) == 0 &&
                         task.ReadAttach(1, true, out) == 0 && YrIsHandleValid(task.Save()) &&
                         root.WriteActiveTask(task.Handle()) == 0;
  YrHelper facade(1, 10, 0);
  const bool facade_used =
      facade.Write(1, text) == 0 && facade.Read(1, out) == 0 && YrIsHandleValid(facade.Save());
  return entity_used && root_used && task_used && YrIsHandleValid(entity.Save()) && facade_used;
}

TEST_F(OutOfMemory, FailsTheAccessObjectsWithoutAnException) {
  bool failed = true;
  for (int nth = 1; failed; ++nth) {
    DestroyProcessWideObjects();
    simhost::NewPart();
    ASSERT_EQ(YrDbBaseInit(), 0);
    YrRegisterHelper type;
    type.SetModule(1);
    type.SetType(10);
    type.AddField(1, YR_TYPE_DATA);
    ASSERT_TRUE(type.Register());
    bool succeeded = false;
    failed = FailingAllocation(nth, [&] { succeeded = UseAccessObjects(); });
    ASSERT_EQ(succeeded, !failed) << "allocation " << nth;
    Alerts();
  }
}

// The answers of an access object without data, as "yrdb/helper_pimpl.h" gives them, without a
// report.
TEST_F(OutOfMemory, FailsEveryMemberOfAFacadeWithoutAnAccessObjectAsOneThatIsNotOpen) {
  ASSERT_EQ(YrDbBaseInit(), 0);
  YrRegisterHelper type;
  type.SetModule(1);
  type.SetType(10);
  type.AddField(1, 1);
  type.AddGroupField(2, YR_TYPE_HANDLE);
  ASSERT_TRUE(type.Register());
  std::optional<YrHelper> facade;
  ASSERT_TRUE(FailingAllocation(1, [&] { facade.emplace(1, 10, 0); }));
  int value = 5;
  unsigned int count = 3;
  YrHandle handles[3] = {};
  EXPECT_EQ(facade->Read(1, value), -1);
  EXPECT_EQ(value, 5);
  EXPECT_EQ(facade->ReadGroupAll(2, handles, count), -1);
  EXPECT_EQ(count, 0u);  // As the access object leaves it on every failure.
  EXPECT_EQ(facade->Write(1, 6), -1);
  EXPECT_FALSE(YrIsHandleValid(facade->Handle()) || YrIsHandleValid(facade->Save()));
  EXPECT_EQ(facade->Module(), 0xFFFFFFFF);
  EXPECT_EQ(facade->Version(), 65535);
  EXPECT_EQ(facade->Refer(), -1);
  EXPECT_FALSE(facade->IsEnable() || facade->SetAutoReferable(true));
  EXPECT_THAT(Alerts(), IsEmpty());
}

// A part and the type (1, type_id) with the fields that add_fields gives it.
template <typename AddFields>
void StartWithType(std::uint32_t type_id, AddFields add_fields) {
  DestroyProcessWideObjects();
  simhost::Reset();
  simhost::NewPart();
  ASSERT_EQ(YrDbBaseInit(), 0);
  YrRegisterHelper type;
  type.SetModule(1);
  type.SetType(type_id);
  add_fields(type);
  ASSERT_TRUE(type.Register());
}

// A part and the type (1, 10), globally referable by choice, with a group of handles 1.
void StartWithHolderType() {
  StartWithType(10, [](YrRegisterHelper& type) { type.AddGroupField(1, YR_TYPE_HANDLE); });
}

// A stored entity of (1, 10) whose group lists the object, and a snapshot of the host's at the next
// touch, so that taking the handle out copies the group.
YrHandle SnapshotHolderOf(int object) {
  YrHelper::YrHelperPimpl entity(1, 10, 0);
  if (entity.PushbackGroup(1, true, YrIdxToHandle(object)) != 0 ||
      !entity.SetGlobalAutoReferable(false)) {
    return YrInValidHandle();
  }
  const YrHandle stored = entity.Save();
  simhost::EndEdit();
  simhost::SetSnapshotAtTouch(true);
  return stored;
}

// A get that runs out of memory leaves the handle in its group and out of flight; one that
// succeeds leaves it in flight alone.
TEST_F(OutOfMemory, KeepsAHandleInItsGroupOrInFlightButNeverInBoth) {
  bool failed = true;
  for (int nth = 1; failed; ++nth) {
    ASSERT_NO_FATAL_FAILURE(StartWithHolderType());
    const int face = simhost::AddHostObject("face");
    const YrHandle stored = SnapshotHolderOf(face);
    ASSERT_TRUE(YrIsHandleValid(stored));
    YrHeplerMoveGuard guard;
    YrHelper::YrHelperPimpl entity(stored);
    YrHandle out = YrInValidHandle();
    failed = FailingAllocation(
        nth, [&] { (void)entity.MoveGetFromGroup(guard.Instance(), 1, true, 0, out); });
    unsigned int size = 9;
    ASSERT_EQ(entity.ReadGroupSize(1, true, size), 0);
    EXPECT_EQ(size, YrMoveFlight::Holds(*guard.Instance(), face) ? 0u : 1u) << nth;
    EXPECT_TRUE(failed || size == 0) << nth;
    ASSERT_EQ(entity.MovePushbackToGroup(guard.Instance(), 1, true, YrIdxToHandle(face)),
              size == 0 ? 0 : -1);
    Alerts();
  }
}

// The guard's end gives back the reference of a handle left in flight, or keeps it in flight.
TEST_F(OutOfMemory, KeepsInFlightAHandleThatTheGuardsEndFailedToGiveBack) {
  bool failed = true;
  int tried = 0;
  for (int nth = 1; failed; ++nth) {
    ASSERT_NO_FATAL_FAILURE(StartWithHolderType());
    YrHandle referenced = YrInValidHandle();
    {
      YrHelper::YrHelperPimpl target(1, 10, 0);
      ASSERT_TRUE(target.SetGlobalAutoReferable(false));
      referenced = target.Save();
    }
    const YrHandle holder = SnapshotHolderOf(referenced.index);
    ASSERT_TRUE(YrIsHandleValid(holder));
    auto guard = std::make_unique<YrHeplerMoveGuard>();
    YrEntityHeplerMoveGuardPr* flights = guard->Instance();
    YrHandle out = YrInValidHandle();
    ASSERT_EQ(YrHelper::YrHelperPimpl(holder).MoveGetFromGroup(flights, 1, true, 0, out), 0);
    ASSERT_EQ(YrHelper::YrHelperPimpl(referenced).Refer(), 2);
    // In an edit of its own, so that the release's touch has the host keep a new state, which
    // allocates: the copy of the scalar map that its write makes takes a slot of the slab heap.
    simhost::EndEdit();
    failed = FailingAllocation(nth, [&] { guard.reset(); });
    const bool in_flight = YrMoveFlight::Holds(*flights, referenced.index);
    EXPECT_EQ(YrHelper::YrHelperPimpl(referenced).Refer(), in_flight ? 2 : 1) << nth;
    EXPECT_EQ(flights->GetEnable(), in_flight) << nth;
    EXPECT_TRUE(failed || !in_flight) << nth;
    Alerts();
    tried = nth;
  }
  EXPECT_GT(tried, 1) << "the release allocates nothing";
}

// A target that has a quote of each kind, in a part with an active task: an entity of (1, 10),
// whose type declares the field 9 that a local quote needs, and the task.
struct QuotedTargets {
  YrHandle task, entity, task_quote, cross, local;
};

QuotedTargets StartWithQuotedTargets() {
  DestroyProcessWideObjects();
  simhost::Reset();
  simhost::NewPart();
  QuotedTargets t{};
  YrRegisterHelper type;
  type.SetModule(1);
  type.SetType(10);
  type.SetReferable(true);
  YrPropertyBuilder properties(1, 10);
  properties.AddField(9, -1);
  if (YrDbBaseInit() != 0 || !type.Register() || properties.Buid() != 0) return t;
  t.task = YrTaskHelper().Save();
  YrRootHelper().WriteActiveTask(t.task);
  t.entity = YrHelper(1, 10, 0).Save();
  t.task_quote = YrDbTaskQuote(t.task, 0).Save();
  t.cross = YrDbCrossQuote(t.entity, t.task).Save();
  t.local = YrDbLocalQuote(t.entity, 0).Save();
  return t;
}

// Short of memory, a Save for a target that has a quote gives that quote or fails; it never
// takes the target for one without a quote and gives it a second.
TEST_F(OutOfMemory, SavesNoSecondQuoteForATargetThatHasOne) {
  bool failed = true;
  int tried = 0;
  for (int nth = 1; failed; ++nth) {
    const QuotedTargets t = StartWithQuotedTargets();
    for (const YrHandle quote : {t.task_quote, t.cross, t.local}) {
      ASSERT_TRUE(YrIsHandleValid(quote));
    }
    YrHandle saved[3] = {};
    failed = FailingAllocation(nth, [&] {
      saved[0] = YrDbTaskQuote(t.task, 0).Save();
      saved[1] = YrDbCrossQuote(t.entity, t.task).Save();
      saved[2] = YrDbLocalQuote(t.entity, 0).Save();
    });
    const YrHandle first[3] = {t.task_quote, t.cross, t.local};
    for (int kind = 0; kind < 3; ++kind) {
      EXPECT_TRUE(!YrIsHandleValid(saved[kind]) || YrHandleEqual(saved[kind], first[kind]))
          << "allocation " << nth << ", kind " << kind;
      EXPECT_TRUE(failed || YrHandleEqual(saved[kind], first[kind])) << nth;
    }
    EXPECT_TRUE(YrDbTaskQuote(t.task_quote).IsValid()) << nth;
    EXPECT_TRUE(YrDbCrossQuote(t.cross).IsValid()) << nth;
    EXPECT_TRUE(YrDbLocalQuote(t.local).IsValid()) << nth;
    Alerts();
    tried = nth;
  }
  EXPECT_GT(tried, 1) << "the saves allocate nothing";
}

// A part and the type (1, 20) with the int field 1, 7 by default.
void StartWithEntityType() {
  StartWithType(20, [](YrRegisterHelper& type) { type.AddField(1, 7); });
}

// A stored entity of that type, with no access object left open on it.
YrHandle SaveEntity() {
  YrHelper::YrHelperPimpl entity(1, 20, 0);
  return entity.SetGlobalAutoReferable(false) ? entity.Save() : YrInValidHandle();
}

// A write whose touch runs out of memory keeps no half-made snapshot: each object that the touch
// made for it is the state filed in the edit's step, and the next write's touch keeps the state
// that the undo puts back.
TEST_F(OutOfMemory, KeepsNoHalfMadeSnapshotWhenATouchFails) {
  bool failed = true;
  for (int nth = 1; failed; ++nth) {
    ASSERT_NO_FATAL_FAILURE(StartWithEntityType());
    const YrHandle entity = SaveEntity();
    ASSERT_TRUE(YrIsHandleValid(entity));
    const auto value = [&] {
      int read = 0;
      YrHelper::YrHelperPimpl(entity).Read(1, true, read);
      return read;
    };
    simhost::EndEdit();
    simhost::SetSnapshotAtTouch(true);
    const std::size_t objects = YrObjectStore::GetInstance().Size();

    int written = -1;
    failed = FailingAllocation(
        nth, [&] { written = YrHelper::YrHelperPimpl(entity).Write(1, true, 8); });
    EXPECT_TRUE(written == 0 || failed) << nth;
    const std::size_t kept = simhost::Snapshots(YrHandleToIdx(entity)).size();
    EXPECT_LE(kept, 1u) << nth;
    EXPECT_EQ(YrObjectStore::GetInstance().Size(), objects + kept) << nth;
    if (written != 0) {
      EXPECT_EQ(value(), 7) << nth;
      ASSERT_EQ(YrHelper::YrHelperPimpl(entity).Write(1, true, 8), 0) << nth;
    }
    EXPECT_EQ(value(), 8) << nth;
    ASSERT_TRUE(simhost::Undo()) << nth;
    EXPECT_EQ(value(), 7) << nth;
    Alerts();
  }
}

// Two entities of one type and a task, each changed in one edit, so that the undo needs a spare
// of a second factory after it has restored two blocks. Out of memory, it restores the whole step
// or leaves every block as it was, and never throws.
TEST_F(OutOfMemory, UndoesAWholeStepOrNothing) {
  bool failed = true;
  for (int nth = 1; failed; ++nth) {
    ASSERT_NO_FATAL_FAILURE(StartWithEntityType());
    const YrHandle first = SaveEntity();
    const YrHandle second = SaveEntity();
    const YrHandle task = YrTaskHelper().Save();
    ASSERT_TRUE(YrIsHandleValid(first) && YrIsHandleValid(second) && YrIsHandleValid(task));
    const auto state = [&] {
      int a = 0, b = 0;
      YrData<char> name{};
      YrHelper::YrHelperPimpl(first).Read(1, true, a);
      YrHelper::YrHelperPimpl(second).Read(1, true, b);
      YrTaskHelper(task).ReadName(name);
      return std::to_string(a) + std::to_string(b) + " " + std::string(name.data, name.size);
    };
    const std::string before = state();
    simhost::EndEdit();
    simhost::SetSnapshotAtTouch(true);
    ASSERT_EQ(YrHelper::YrHelperPimpl(first).Write(1, true, 8), 0);
    ASSERT_EQ(YrHelper::YrHelperPimpl(second).Write(1, true, 9), 0);
    ASSERT_EQ(YrTaskHelper(task).WriteName({"beam", 4}), 0);
    const std::string after = state();
    ASSERT_NE(after, before);

    bool undone = false;
    failed = FailingAllocation(nth, [&] { undone = simhost::Undo(); });
    EXPECT_EQ(state(), undone ? before : after) << nth;
    EXPECT_TRUE(undone || failed) << nth;
    if (!undone) {
      ASSERT_TRUE(simhost::Undo()) << nth;
    }
    EXPECT_EQ(state(), before) << nth;
    ASSERT_TRUE(simhost::Redo()) << nth;
    EXPECT_EQ(state(), after) << nth;
    Alerts();
  }
}

// The host's table of objects runs out of memory as it files one more: after a chunk that is full,
// beyond its order (which starts the directory and the map) or below one. It keeps every object it
// held, files the new one wholly or not at all, and files it when asked again.
TEST(ObjectTableOutOfMemory, KeepsWhatItHeldAndFilesAllOrNothing) {
  struct Item {
    int index = 0;
  };
  constexpr int kHeld = 1024;  // A chunk's worth.
  for (const int index : {kHeld + 1, 5000, -1}) {
    SCOPED_TRACE(index);
    bool failed = true;
    for (int nth = 1; failed; ++nth) {
      simhost::ObjectTable<Item> table;
      for (int held = 1; held <= kHeld; ++held) table.Add(held);
      failed = FailingAllocation(nth, [&] {
        try {
          table.Add(index);
        } catch (const std::bad_alloc&) {
        }
      });
      ASSERT_TRUE(failed || nth > 1) << "filing allocates nothing";
      EXPECT_EQ(table.size(), failed ? kHeld : kHeld + 1u) << nth;
      EXPECT_EQ(table.Find(index) != nullptr, !failed) << nth;
      for (int held = 1; held <= kHeld; ++held) ASSERT_EQ(table.Find(held)->index, held) << nth;
      const Item* added = table.Add(index).first;
      EXPECT_EQ(table.Find(index), added) << nth;
      EXPECT_EQ(table.size(), kHeld + 1u) << nth;
    }
  }
}

}  // namespace
}  // namespace TALVOR::KIVAN::DB::detail
