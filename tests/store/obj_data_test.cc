/*
 * Checks the data blocks of entities, tasks and roots: their header, two field stores, object
 * maps, lock and change state. Writes pass through the block's change state, which refuses them
 * until it is started and then records what changed. The copy tests run over one table,
 * kCopyCases, whose entries all yield a separate block with a change state of its own. Snapshots
 * share arrays with the live block and a deep copy does not, yet later changes to the live block
 * must show in none of them.
 */
#include "store/obj_data.h"

#include <memory>
#include <mutex>
#include <thread>

#include "store/system_fields.h"
#include "support/part_test.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

using DataBlock = PartTest;

// Gathers the header into one tuple, so that a single comparison covers it. The unary plus
// promotes an integer narrower than int, which then compares and prints as a number.
auto HeaderOf(const YrObjData& data) {
  const YrDataHeader& h = data.Header();
  return std::make_tuple(static_cast<int>(h.Kind()), h.Module(), h.Type(), +h.Version(),
                         +h.LastVersion());
}

TEST_F(DataBlock, WithoutFieldsReadsFallbacksAndCreatesNone) {
  YrEntityData entity(false);
  YrTaskData task(false);
  EXPECT_EQ(HeaderOf(entity), std::make_tuple(3, ~0u, ~0u, 0xFFFF, 0xFFFF));
  EXPECT_EQ(HeaderOf(task), std::make_tuple(2, ~0u, ~0u, 0xFFFF, 0xFFFF));
  EXPECT_EQ(entity.WriteFlags(1), -1);
  // The bitwise or is 0 only if all three reads gave 0.
  EXPECT_EQ(entity.ReadFlags() | entity.ReadRefCount() | entity.ReadTimestamp(), 0u);
  EXPECT_EQ(task.ReadActiveTaskIndex(), -1);
  EXPECT_THAT(Alerts(), IsEmpty());

  // Unlike the numbers above, which fall back silently, each of these two reads returns null and
  // raises an alert.
  EXPECT_EQ(entity.ReadName(), nullptr);
  EXPECT_EQ(task.ReadVersionNumCreated(), nullptr);
  EXPECT_EQ(Alerts(), DbErrors(2));
}

TEST_F(DataBlock, KeepsSystemFieldsUnderTheirStoredIds) {
  YrEntityData& entity = *FreeEntity()->GetData();
  YrRootData& root = *FreeRoot()->GetData();
  // Each write returns 0 on success, so one that fails makes the combined result nonzero.
  EXPECT_EQ(entity.WriteName("n") | entity.WriteRefCount(22) | entity.WriteFlags(33) |
                entity.WriteTimestamp(44) | root.WriteVersionNumCreated("v"),
            0);
  const YrFieldStore& fields = entity.SelectStore(false);
  // The values differ, so two fields stored under each other's ids would change the joined text:
  // ids 1 to 4 give "n", 22, 33 and 44.
  EXPECT_EQ(Show(fields, 1) + Show(fields, 2) + Show(fields, 3) + Show(fields, 4), "n223344");
  EXPECT_EQ(Show(root.SelectStore(false), 10), "v");
  EXPECT_THAT((std::vector{entity.ReadRefCount(), entity.ReadFlags(), entity.ReadTimestamp()}),
              ElementsAre(22, 33, 44));
}

TEST_F(DataBlock, EntityLockAnswersHeldToItsOwnThreadAndToOthers) {
  YrEntityData entity(false);
  // The temporary lock is released at the end of the return statement, so a successful try leaves
  // the mutex free.
  const auto can_lock = [&] {
    return std::unique_lock(entity.GetMutex(), std::try_to_lock).owns_lock();
  };
  {
    const std::unique_lock held(entity.GetMutex(), std::try_to_lock);
    ASSERT_TRUE(held);
    EXPECT_FALSE(can_lock());
    std::thread([&] { EXPECT_FALSE(can_lock()); }).join();
    // Asked again to show that the failed tries, here and on the other thread, did not release the
    // lock that is held.
    EXPECT_FALSE(can_lock());
  }
  EXPECT_TRUE(can_lock());
}

// The three ways to copy a block: into a block made before, or made as the snapshot itself.
template <typename Data>
using CopyMaker = std::unique_ptr<Data> (*)(const Data&);

template <typename Data>
std::unique_ptr<Data> SnapshotInto(const Data& live) {
  auto copy = std::make_unique<Data>(true);
  live.SnapshotTo(*copy);
  return copy;
}
template <typename Data>
std::unique_ptr<Data> DeepCopyInto(const Data& live) {
  auto copy = std::make_unique<Data>(true);
  live.DeepCopyTo(*copy);
  return copy;
}
template <typename Data>
std::unique_ptr<Data> MadeAsSnapshot(const Data& live) {
  return std::make_unique<Data>(live, kSnapshot);
}

// The name labels failures. The function pointer also identifies the case, which lets a test
// expect something else of the deep copy.
template <typename Data>
struct CopyCase {
  const char* name;
  CopyMaker<Data> copy;
};

template <typename Data>
const CopyCase<Data> kCopyCases[] = {{"snapshot into a block", &SnapshotInto<Data>},
                                     {"deep copy", &DeepCopyInto<Data>},
                                     {"made as a snapshot", &MadeAsSnapshot<Data>}};

TEST_F(DataBlock, EveryCopyTakesEverythingAndMissesLaterChanges) {
  for (const auto& c : kCopyCases<YrTaskData>) {
    SCOPED_TRACE(c.name);
    YrTaskData& live = *StoredTask()->GetData();
    live.Header().SetVersion(5);
    // Field 1 of this store is not the name, which has id 1 in the other store.
    live.SelectStore(true).AddField<int>(1, 10);
    live.AddObject(StoredEntity()->GetIdx());
    live.GetGeomGroupMap().AddObject(1, simhost::AddHostObject());
    const std::unique_ptr<YrTaskData> held = c.copy(live);
    YrTaskData& copy = *held;
    // The live block has just been changed, but its change state must not come along with the
    // data.
    EXPECT_FALSE(copy.GetChangeState().IsStarted() || copy.GetChangeState().HasChanges());

    // One change for each part of the block that is checked below: the name, a field, the object
    // list and the geometry map.
    live.WriteName("renamed");
    live.SelectStore(true).Write<int>(1, 11);
    live.AddObject(StoredEntity(kUnlisted)->GetIdx());
    live.GetGeomGroupMap().AddObject(2, simhost::AddHostObject());

    EXPECT_EQ(HeaderOf(copy), std::make_tuple(2, 0u, 2u, 5, 0));
    // The stored name includes its terminating zero; the s suffix keeps that ninth byte, which a
    // plain C string would lose.
    EXPECT_THAT(copy.ReadName(), Pointee("cae task\0"s));
    EXPECT_EQ(Show(copy.SelectStore(true), 1), "10");
    EXPECT_EQ(copy.ReadObjectSize(kListed.module, kListed.type), 1);
    // The unlisted entity was added after the copy was made, so the copy counts none.
    EXPECT_EQ(copy.ReadObjectSize(kUnlisted.module, kUnlisted.type), 0);
    std::vector<std::uint32_t> keys;
    std::vector<YrID*> ids;
    copy.GetChangeState().Begin();
    copy.GetGeomGroupMap().CollectIds(keys, ids);
    EXPECT_THAT(keys, ElementsAre(1));
  }
}

// A snapshot shares the arrays of the live block, whichever way it is made.
TEST_F(DataBlock, SnapshotSharesTheArraysOfTheLiveBlock) {
  for (const auto& c : kCopyCases<YrTaskData>) {
    SCOPED_TRACE(c.name);
    YrTaskData& live = *StoredTask()->GetData();
    // Gives both maps an entry, so that there are arrays to compare.
    live.AddObject(StoredEntity()->GetIdx());
    live.GetGeomGroupMap().AddObject(1, simhost::AddHostObject());
    const std::unique_ptr<YrTaskData> copy = c.copy(live);
    const bool shares = c.copy != &DeepCopyInto<YrTaskData>;
    // Equal begin positions mean one array in memory; comparing the contents could not tell
    // sharing from copying.
    EXPECT_EQ(copy->SelectStore(false).Values().begin() == live.SelectStore(false).Values().begin(),
              shares);
    EXPECT_EQ(copy->GetGeomGroupMap().Entries().begin() == live.GetGeomGroupMap().Entries().begin(),
              shares);
    EXPECT_EQ(
        copy->GetObjectGroupMap().Entries().begin() == live.GetObjectGroupMap().Entries().begin(),
        shares);
  }
}

// The geometry map keeps no pointer to its block's change state, and the other maps and the field
// stores keep their own: a copy's must all ask the copy's state, which is not started, and not the
// live one that it was copied from, which is.
TEST_F(DataBlock, EveryCopyAsksAndRecordsInTheChangeStateOfItsOwnBlock) {
  const auto check = [&](auto& live, auto make_copy) {
    // Drops what was recorded before, so that changes found below come from this check.
    live.GetChangeState().ResetCopies();
    const auto held = make_copy(live);
    auto& copy = *held;
    EXPECT_EQ(copy.GetGeomGroupMap().AddObject(1, simhost::AddHostObject()), -1);
    EXPECT_EQ(copy.SelectStore(true).template Write<int>(kWeight, 8), -1);
    EXPECT_EQ(copy.SelectStore(false).template Write<Data>(kNameField, "copy"s), -1);
    // Entity blocks go through this lambda too; the branch is compiled for tasks alone.
    if constexpr (std::is_same_v<std::decay_t<decltype(copy)>, YrTaskData>) {
      EXPECT_EQ(copy.AddObject(StoredEntity()->GetIdx()), -1);
    }
    // Had the copy asked the live block's started state, its writes would have been accepted and
    // recorded here.
    EXPECT_FALSE(live.GetChangeState().HasChanges());
    EXPECT_THAT(Alerts(), ::testing::Not(IsEmpty()));

    EXPECT_EQ(live.GetGeomGroupMap().AddObject(1, simhost::AddHostObject()), 0);
    EXPECT_TRUE(live.GetChangeState().HasChanges());
    EXPECT_FALSE(copy.GetChangeState().HasChanges());
    // Neither the copy's own refused add nor the live block's successful one may have reached the
    // copy's map.
    EXPECT_EQ(copy.GetGeomGroupMap().Entries().size(), 0u);
  };
  for (const auto& c : kCopyCases<YrTaskData>) {
    SCOPED_TRACE(c.name);
    check(*StoredTask()->GetData(), c.copy);
  }
  for (const auto& c : kCopyCases<YrEntityData>) {
    SCOPED_TRACE(c.name);
    check(*StoredEntity()->GetData(), c.copy);
  }
}

// A block's two stores record their copies each under its own side, in every copy as well.
TEST_F(DataBlock, EachStoreRecordsItsCopiesUnderItsOwnSide) {
  const auto check = [](YrEntityData& data) {
    YrChangeState& state = data.GetChangeState();
    // A copy's state is not started, and without this the writes below would return -1.
    state.Begin();
    ASSERT_EQ(data.WriteName("renamed"), 0);
    EXPECT_TRUE(state.HasDataCopy(YrSide::kInternal, kNameField));
    EXPECT_FALSE(state.HasDataCopy(YrSide::kExternal, kNameField));
    state.ResetCopies();

    ASSERT_EQ(data.SelectStore(true).Write<int>(kWeight, 8), 0);
    // The internal store has no copy recorded at this point, so its call must leave the external
    // store's record alone. The steps after the flags are written check the reverse.
    data.SelectStore(false).ForgetValuesCopy();
    EXPECT_TRUE(state.HasChanges()) << "the internal store forgot the external one's copy";
    data.SelectStore(true).ForgetValuesCopy();
    EXPECT_FALSE(state.HasChanges());

    ASSERT_EQ(data.WriteFlags(1), 0);
    data.SelectStore(true).ForgetValuesCopy();
    EXPECT_TRUE(state.HasChanges()) << "the external store forgot the internal one's copy";
    data.SelectStore(false).ForgetValuesCopy();
    EXPECT_FALSE(state.HasChanges());
  };
  YrEntityData& live = *StoredEntity()->GetData();
  check(live);
  for (const auto& c : kCopyCases<YrEntityData>) {
    SCOPED_TRACE(c.name);
    // The temporary owner lives until the call returns, so the block outlasts the check.
    check(*c.copy(live));
  }
}

TEST_F(DataBlock, ActiveTaskIsAPositionInTheTaskList) {
  YrRootData& root = *StoredRoot()->GetData();
  const int tasks[] = {StoredTask()->GetIdx(), StoredTask()->GetIdx(), StoredTask()->GetIdx()};
  for (int task : tasks) root.AddObject(task);
  // Pairs the stored position with the index of the object found there. The index starts at 0, so
  // a -1 must come from the read itself.
  const auto active = [&] {
    int index = 0;
    root.ReadActiveTask(index);
    return std::make_pair(root.ReadActiveTaskIndex(), index);
  };
  EXPECT_EQ(active(), std::make_pair(-1, -1));

  EXPECT_EQ(root.WriteActiveTaskIndex(2), 0);
  // Three tasks have positions 0 to 2, so 3 is refused and 2 stays active.
  EXPECT_EQ(root.WriteActiveTaskIndex(3), -1);
  EXPECT_EQ(active(), std::make_pair(2, tasks[2]));
  // With its top bit set this is negative as a signed 32-bit number; it is accepted and then reads
  // as no active task.
  EXPECT_EQ(root.WriteActiveTaskIndex(0x80000000), 0);
  EXPECT_EQ(active(), std::make_pair(-1, -1));
  EXPECT_THAT(Alerts(), IsEmpty());

  // The task is given by object index but kept as its position in the list, here 1.
  EXPECT_EQ(root.WriteActiveTask(tasks[1]), 0);
  for (const bool escape : {true, false}) {
    simhost::SetEscape(escape);
    EXPECT_EQ(root.WriteActiveTask(StoredTask()->GetIdx()), -1) << "not one of the root's tasks";
  }
  EXPECT_EQ(active(), std::make_pair(1, tasks[1]));

  simhost::DeleteObject(tasks[0]);
  simhost::DeleteObject(tasks[2]);
  // Deleting tasks does not move the stored position. With two of the three gone, position 1 names
  // no task, although the task that was active still exists.
  EXPECT_EQ(active(), std::make_pair(1, -1));
  EXPECT_EQ(Alerts(), DbErrors(2));
  EXPECT_EQ(root.WriteActiveTask(-1), 0);
  EXPECT_EQ(active(), std::make_pair(-1, -1));
}

}  // namespace
}  // namespace TALVOR::KIVAN::DB::detail
