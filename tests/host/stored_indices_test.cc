#include "host/stored_indices.h"

#include <memory>
#include <string>
#include <vector>

#include "host/net_op_state.h"
#include "host/obj_record.h"
#include "simhost/memory_stream.h"
#include "support/part_test.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

constexpr std::uint32_t kGroupIds = 20;  // The group fields' ids start here.
constexpr std::uint32_t kPositions = 8;

// Blocks whose external store has a handle field behind `before` int fields, and a handle group
// behind as many int groups. A map entry is thirteen bytes, so that as `before` runs through
// 0..7 the handle's payload and the group's container pointer lie at every address modulo eight:
// any typed access to them that is not made through their bytes shows under the sanitizer.
class StoredIndicesAtAnyAddress : public PartTest {
 protected:
  ~StoredIndicesAtAnyAddress() override { YrNetOpState::copy_in_progress = false; }

  static std::unique_ptr<YrEntityData> BlockWithHandlesAfter(std::uint32_t before) {
    auto data = MakeEntityData(1, 11, 3, /*tracking=*/true);
    YrFieldStore store = data->SelectStore(true);
    data->GetChangeState().SetEnabled(false);
    for (std::uint32_t id = 0; id < before; ++id) {
      store.AddField<int>(id, static_cast<int>(id));
      store.AddGroupField<int>(kGroupIds + id, static_cast<int>(id));
    }
    store.AddField<YrHandle>(before, 40);
    store.AddGroupField<YrHandle>(kGroupIds + before, 50);
    store.PushbackGroup<YrHandle>(kGroupIds + before, 51);
    data->GetChangeState().Enable();
    return data;
  }

  // The handle field's index, then the handle group's.
  static std::vector<int> HandlesOf(const YrObjData& data, std::uint32_t before) {
    const YrFieldStore& store = data.SelectStore(true);
    YrReadOut<YrHandle> index = 0;
    const std::vector<std::int32_t>* group = nullptr;
    EXPECT_EQ(store.Read<YrHandle>(before, index), 0);
    EXPECT_EQ(store.ReadHandleGroup(kGroupIds + before, group), 0);
    std::vector<int> handles = {index};
    if (group) handles.insert(handles.end(), group->begin(), group->end());
    return handles;
  }

  // The copies of both external parts, one after the other.
  static std::vector<int> Copied(YrObjData& data) {
    std::vector<int> indices;
    EXPECT_EQ(CopyStoredIndices(data, YrIndexPart::kExternalHandles, indices), 0);
    EXPECT_EQ(CopyStoredIndices(data, YrIndexPart::kExternalHandleGroups, indices), 0);
    return indices;
  }

  static void AddToBoth(YrObjData& data, int offset) {
    const auto add = [offset](int old_index, int& new_index) {
      new_index = old_index + offset;
      return true;
    };
    EXPECT_EQ(RewriteStoredIndices(data, YrIndexPart::kExternalHandles, add), 0);
    EXPECT_EQ(RewriteStoredIndices(data, YrIndexPart::kExternalHandleGroups, add), 0);
  }
};

// The copy-on-write step of the rewrite moves the entries to an array of their own, where the
// snapshot must not see the new indices.
TEST_F(StoredIndicesAtAnyAddress, CopiesAndRewritesThemApartFromASnapshot) {
  for (std::uint32_t before = 0; before < kPositions; ++before) {
    SCOPED_TRACE("behind " + std::to_string(before) + " fields");
    const auto data = BlockWithHandlesAfter(before);
    EXPECT_EQ(Copied(*data), (std::vector<int>{40, 50, 51}));
    const YrEntityData kept(*data, kSnapshot);

    AddToBoth(*data, 100);
    EXPECT_EQ(Copied(*data), (std::vector<int>{140, 150, 151}));
    EXPECT_EQ(HandlesOf(*data, before), (std::vector<int>{140, 150, 151}));
    EXPECT_EQ(HandlesOf(kept, before), (std::vector<int>{40, 50, 51}));
  }
  EXPECT_THAT(Alerts(), IsEmpty());
}

// While a net operation runs the parts are read directly, and a rewrite unshares what a snapshot
// shares without a copy-on-write step.
TEST_F(StoredIndicesAtAnyAddress, ReadsAndRewritesThemWhileANetOperationRuns) {
  for (std::uint32_t before = 0; before < kPositions; ++before) {
    SCOPED_TRACE("behind " + std::to_string(before) + " fields");
    const auto data = BlockWithHandlesAfter(before);
    const YrEntityData kept(*data, kSnapshot);
    YrNetOpState::copy_in_progress = true;
    YrIndexBuffer all;
    ASSERT_TRUE(ReadAllStoredIndices(*data, /*with_object_groups=*/false, all));
    EXPECT_EQ(std::vector<int>(all.begin(), all.end()), (std::vector<int>{40, 50, 51}));

    AddToBoth(*data, 7);
    EXPECT_EQ(Copied(*data), (std::vector<int>{47, 57, 58}));
    EXPECT_EQ(HandlesOf(kept, before), (std::vector<int>{40, 50, 51}));
    YrNetOpState::copy_in_progress = false;
  }
  EXPECT_THAT(Alerts(), IsEmpty());
}

TEST_F(StoredIndicesAtAnyAddress, WritesAndDropsThemInTheStore) {
  for (std::uint32_t before = 0; before < kPositions; ++before) {
    SCOPED_TRACE("behind " + std::to_string(before) + " fields");
    const auto data = BlockWithHandlesAfter(before);
    data->GetChangeState().Begin();
    YrFieldStore store = data->SelectStore(true);
    EXPECT_EQ(store.Write<YrHandle>(before, 41), 0);
    EXPECT_EQ(store.WriteGroup<YrHandle>(kGroupIds + before, 1, 52), 0);
    EXPECT_EQ(store.PushbackGroup<YrHandle>(kGroupIds + before, 53), 0);
    EXPECT_EQ(HandlesOf(*data, before), (std::vector<int>{41, 50, 52, 53}));

    EXPECT_EQ(store.DropHandle(before, 40), -1) << "it holds another index";
    EXPECT_EQ(store.DropHandle(before, 41), 0);
    EXPECT_EQ(store.DropHandle(kGroupIds + before, 52), 0);
    EXPECT_EQ(HandlesOf(*data, before), (std::vector<int>{kInvalidIndex, 50, 53}));
    EXPECT_EQ(Alerts(), DbErrors(1));
  }
}

// The record's reader builds the entries in place.
TEST_F(StoredIndicesAtAnyAddress, ComeBackFromTheStoresRecord) {
  for (std::uint32_t before = 0; before < kPositions; ++before) {
    SCOPED_TRACE("behind " + std::to_string(before) + " fields");
    const auto data = BlockWithHandlesAfter(before);
    simhost::MemoryStream out;
    ASSERT_EQ(WriteFieldStore(&out, 4, data->SelectStore(true)), 0);

    const auto read = MakeEntityData(1, 11, 3, /*tracking=*/false);
    simhost::MemoryStream in{std::string(out.bytes())};
    ASSERT_EQ(ReadFieldStore(&in, read->SelectStore(true)), 0);
    EXPECT_EQ(HandlesOf(*read, before), (std::vector<int>{40, 50, 51}));
    EXPECT_EQ(Copied(*read), (std::vector<int>{40, 50, 51}));
  }
  EXPECT_THAT(Alerts(), IsEmpty());
}

}  // namespace
}  // namespace TALVOR::KIVAN::DB::detail
