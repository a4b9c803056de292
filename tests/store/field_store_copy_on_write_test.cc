#include <memory>

#include "host/net_op_state.h"
#include "support/store_test.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

class FieldStoreSnapshot : public StoreTest {
 protected:
  ~FieldStoreSnapshot() override { YrNetOpState::copy_in_progress = false; }

  std::unique_ptr<TrackedStore> Snapshot() {
    auto snapshot = std::make_unique<TrackedStore>();
    store_.SnapshotTo(snapshot->fields);
    return snapshot;
  }

  // Changes a field of every shape.
  static void Stamp(YrFieldStore store, int n) {
    store.Write<int>(kInt, n);
    store.Write<Data>(kText, std::to_string(n));
    store.WriteGroup<int>(kInts, 0, n);
    store.WriteGroup<Data>(kTexts, 0, std::to_string(n));
  }
  static Texts Stamped(int n) {
    const std::string s = std::to_string(n);
    return {s, "40", s, "[" + s + " 2]", "[5 8 5]", "[" + s + " z]", "[]", "-"};
  }

  // Adds 100 to every stored handle, as index remapping would. The two results are or-ed.
  static int Remap(YrFieldStore store) {
    std::vector<std::uint32_t> ids;
    std::vector<YrIndexSlot> slots;
    std::vector<std::vector<int>*> groups;
    const int result =
        store.CollectHandleValues(ids, slots) | store.CollectHandleGroups(ids, groups);
    for (const YrIndexSlot& slot : slots) slot.Store(slot.Load() + 100);
    for (auto* group : groups) {
      for (int& index : *group) index += 100;
    }
    EXPECT_TRUE(ids.empty() || ids == (std::vector<std::uint32_t>{kLink, kLinks}));
    return result;
  }
  void Forget() {
    store_.ForgetValuesCopy();
    store_.ForgetHandleGroupCopies();
  }
};

TEST_F(FieldStoreSnapshot, KeepsItsContentsWheneverItWasTaken) {
  const auto before = Snapshot();
  Stamp(store_, 1);
  const auto inside_the_change_set = Snapshot();
  Stamp(store_, 2);
  live_.state.ResetCopies();
  const auto after_it_closed = Snapshot();
  Stamp(store_, 3);

  EXPECT_EQ(before->Contents(), kFilled);
  EXPECT_EQ(inside_the_change_set->Contents(), Stamped(1));
  EXPECT_EQ(after_it_closed->Contents(), Stamped(2));
  EXPECT_EQ(live_.Contents(), Stamped(3));
}

// Byte data changed as the first change after a snapshot copies the value map in the same step,
// so the edit must reach the field in the copy, not the entry that the snapshot keeps.
TEST_F(FieldStoreSnapshot, KeepsItsByteDataWhenThatIsTheFirstChange) {
  struct Case {
    const char* edit;
    int (*apply)(YrFieldStore);
    const char* text_after;
  };
  const Case cases[] = {
      {"write", [](YrFieldStore s) { return s.Write<Data>(kText, "new"); }, "new"},
      {"insert", [](YrFieldStore s) { return s.InsertInData(kText, 1, "-"); }, "a-bc"},
      {"erase", [](YrFieldStore s) { return s.EraseInData(kText, 0, 1); }, "bc"},
      {"push back", [](YrFieldStore s) { return s.PushbackInData(kText, "d"); }, "abcd"},
      {"pop back", [](YrFieldStore s) { return s.PopbackInData(kText, 2); }, "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edit);
    ASSERT_EQ(store_.Write<Data>(kText, "abc"), 0);
    live_.state.ResetCopies();
    const auto snapshot = Snapshot();
    ASSERT_EQ(c.apply(store_), 0);
    EXPECT_EQ(snapshot->Contents(), kFilled);
    EXPECT_EQ(live_.Contents(), FilledWith(kText, c.text_after));
  }
}

TEST_F(FieldStoreSnapshot, CanBeChangedItselfAndOutlivesItsSource) {
  auto first = Snapshot();
  first->state.Begin();
  Stamp(first->fields, 1);
  TrackedStore second;
  first->fields.SnapshotTo(second.fields);
  first.reset();
  store_.SnapshotTo(store_);

  EXPECT_EQ(second.Contents(), Stamped(1));
  EXPECT_EQ(live_.Contents(), kFilled);
}

TEST_F(FieldStoreSnapshot, SharesAGroupUntilThatGroupChangesAndThenCopiesItOnce) {
  const auto address = [](const YrFieldStore& store) {
    const std::vector<int>* elements = nullptr;
    store.ReadHandleGroup(kLinks, elements);
    return elements;
  };
  const auto snapshot = Snapshot();
  Stamp(store_, 1);
  EXPECT_EQ(address(store_), address(snapshot->fields));

  store_.PopbackGroup(kLinks);
  const auto* own = address(store_);
  store_.PopbackGroup(kLinks);
  EXPECT_NE(own, address(snapshot->fields));
  EXPECT_EQ(own, address(store_));
}

// A copy-on-write step or a new field moves the entries of a map, but not what lies behind them.
TEST_F(FieldStoreSnapshot, LeavesTheAddressesOfOtherFieldsAsTheyWereHandedOut) {
  const auto snapshot = Snapshot();
  const YrBytes* text = nullptr;
  const std::vector<int>* ints = nullptr;
  const std::vector<int>* links = nullptr;
  ASSERT_EQ(store_.Read<Data>(kText, text) | store_.ReadGroupAll<int>(kInts, ints) |
                store_.ReadHandleGroup(kLinks, links),
            0);

  EXPECT_EQ(store_.Write<int>(kInt, 1) | store_.PopbackGroup(kTexts), 0);
  for (std::uint32_t id = 100; id < 120; ++id) {
    EXPECT_EQ(store_.AddField<int>(id, 1) | store_.AddGroupField<int>(id + 100, 1), 0);
  }

  const YrBytes* text_now = nullptr;
  const std::vector<int>* ints_now = nullptr;
  const std::vector<int>* links_now = nullptr;
  store_.Read<Data>(kText, text_now);
  store_.ReadGroupAll<int>(kInts, ints_now);
  store_.ReadHandleGroup(kLinks, links_now);
  EXPECT_EQ(std::make_tuple(text_now, ints_now, links_now), std::make_tuple(text, ints, links));
  EXPECT_EQ(*text, "abc");
  EXPECT_THAT(*ints, ElementsAre(1, 2));
  EXPECT_EQ(snapshot->Contents(), kFilled);
}

TEST_F(FieldStoreSnapshot, DoesNotSeeFieldsAddedLater) {
  const auto snapshot = Snapshot();
  EXPECT_EQ(store_.AddField<Data>(100, "new") | store_.AddGroupField<int>(101, 1), 0);
  EXPECT_FALSE(snapshot->fields.HasField(100) || snapshot->fields.HasField(101));
  EXPECT_FALSE(live_.state.HasChanges());
}

TEST_F(FieldStoreSnapshot, SeesWritesMadeWhileTrackingIsOff) {
  const auto snapshot = Snapshot();
  live_.state.SetEnabled(false);
  Stamp(store_, 1);
  EXPECT_EQ(snapshot->Contents(), Stamped(1));
  EXPECT_FALSE(live_.state.HasChanges());
}

TEST_F(FieldStoreSnapshot, KeepsOldIndicesOverARemapThatLeavesNoRecord) {
  const auto snapshot = Snapshot();
  EXPECT_EQ(Remap(store_), 0);
  EXPECT_EQ(Show(store_, kLink) + Show(store_, kLinks), "140[105 108 105]");
  EXPECT_EQ(snapshot->Contents(), kFilled);
  Forget();
  EXPECT_FALSE(live_.state.HasChanges());

  store_.PopbackGroup(kInts);
  Forget();
  EXPECT_TRUE(live_.state.HasChanges()) << "the user's change is not forgotten";
}

TEST_F(FieldStoreSnapshot, CollectsNothingWhenTheCopyStepFails) {
  const auto not_started = Snapshot();
  EXPECT_EQ(Remap(not_started->fields), -1);
  EXPECT_EQ(Alerts(), DbErrors(4));
  simhost::SetEscape(true);
  EXPECT_EQ(Remap(not_started->fields), 0);
  EXPECT_EQ(live_.Contents(), kFilled);
}

TEST_F(FieldStoreSnapshot, NeitherRecordsNorForgetsDuringANetOperation) {
  TrackedStore copy;
  store_.DeepCopyTo(copy.fields);
  store_.Write<int>(kInt, 1);
  YrNetOpState::copy_in_progress = true;

  EXPECT_EQ(Remap(copy.fields), 0);
  EXPECT_EQ(Show(copy.fields, kLink), "140");
  EXPECT_FALSE(copy.state.HasChanges());
  Forget();
  EXPECT_TRUE(live_.state.HasChanges());
}

using ChangeSet = StoreTest;

TEST_F(ChangeSet, OpensEvenOnAFailedWriteAndClosesWithTheLastAccessor) {
  YrChangeState& state = live_.state;
  state.IncUseCount();
  state.IncUseCount();
  EXPECT_EQ(store_.Write<double>(kMissing, 1.0), -1);
  state.ResetCopies();
  EXPECT_TRUE(state.HasChanges());

  state.DecUseCount();
  state.Begin();
  EXPECT_TRUE(state.HasChanges()) << "only the first Begin empties the record";
  state.ResetCopies();
  EXPECT_FALSE(state.HasChanges());
}

TEST_F(ChangeSet, RecordsEachSideAndShapeApart) {
  YrFieldMaps internal_maps;
  YrFieldStore internal(internal_maps, YrSide::kInternal, &live_.state);
  internal.AddGroupField<YrHandle>(kLinks, 1);
  store_.PopbackGroup(kLinks);
  store_.PopbackGroup(kTexts);
  store_.PopbackInData(kText, 1);
  internal.ForgetHandleGroupCopies();

  EXPECT_TRUE(live_.state.HasGroupCopy(YrSide::kExternal, kLinks));
  EXPECT_TRUE(live_.state.HasGroupDataCopy(YrSide::kExternal, kTexts));
  EXPECT_TRUE(live_.state.HasDataCopy(YrSide::kExternal, kText));
  EXPECT_FALSE(live_.state.HasGroupCopy(YrSide::kExternal, kTexts));

  live_.state.ResetCopies();
  store_.Write<int>(kInt, 1);
  internal.ForgetValuesCopy();
  EXPECT_TRUE(live_.state.HasChanges());
}

}  // namespace
}  // namespace TALVOR::KIVAN::DB::detail
