#include "store/group_id_map.h"

#include "host/net_op_state.h"
#include "support/part_test.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

using Ids = std::vector<std::uint32_t>;

class ObjectGroups : public PartTest {
 protected:
  ~ObjectGroups() override { YrNetOpState::delete_in_progress = false; }

  static std::vector<int> Members(const YrRootData& data, EntityType type) {
    std::vector<int> members = {-7};
    EXPECT_EQ(data.ReadAllObjects(type.module, type.type, members), 0);
    return members;
  }
  static std::vector<int> HostMembers(YrID group) {
    std::vector<int> members;
    YrOmObjGrpGet(static_cast<int>(group), &members);
    return members;
  }
};

TEST_F(ObjectGroups, ListMembersInOrderUnderTheirRealType) {
  for (YrRootData* data :
       std::vector<YrRootData*>{StoredRoot()->GetData(), StoredTask()->GetData()}) {
    YrObjEntity* unlisted = StoredEntity(kUnlisted);
    const int a = StoredEntity()->GetIdx(), b = StoredEntity()->GetIdx();
    const int task = StoredTask()->GetIdx();
    for (int index : {unlisted->GetIdx(), b, task, a}) EXPECT_EQ(data->AddObject(index), 0);

    EXPECT_THAT(Members(*data, kListed), ElementsAre(b, a));
    EXPECT_THAT(Members(*data, kUnlisted), ElementsAre(unlisted->GetIdx()));
    EXPECT_THAT(Members(*data, {0, 30}), IsEmpty());
    EXPECT_EQ(data->ReadTaskSize(), 1);
    EXPECT_EQ(unlisted->GetData()->GetChangeState().UseCount(), 0);

    Ids modules, types, groups;
    data->GetObjectGroupMap().ListGroups(modules, types, groups);
    EXPECT_THAT(modules, ElementsAre(0, 1, 2));
    EXPECT_THAT(types, ElementsAre(2, 10, 77));
    EXPECT_THAT(HostMembers(groups.at(0)), ElementsAre(task));
  }
  EXPECT_THAT(Alerts(), IsEmpty());
}

TEST_F(ObjectGroups, KeepGeometryInOrderUnderItsKey) {
  YrGeomGroupMap& map = StoredTask()->GetData()->GetGeomGroupMap();
  const int a = simhost::AddHostObject(), b = simhost::AddHostObject();
  for (const auto& [key, face] : {std::pair(~0u, b), {5, a}, {~0u, a}}) {
    EXPECT_EQ(map.AddObject(key, face), 0);
  }
  EXPECT_EQ(map.AddObject(6, 0), -1);
  EXPECT_EQ(map.AddObject(6, -1), -1);
  EXPECT_EQ(Alerts(), DbErrors(2));

  Ids keys;
  std::vector<YrID*> groups;
  EXPECT_EQ(map.CollectIds(keys, groups), 0);
  ASSERT_THAT(keys, ElementsAre(5, ~0u));
  EXPECT_THAT(HostMembers(*groups[0]), ElementsAre(a));
  EXPECT_THAT(HostMembers(*groups[1]), ElementsAre(b, a));
}

TEST_F(ObjectGroups, ReportEachFailureOfTheHostAndRecoverFromIt) {
  for (const bool escape : {false, true}) {
    simhost::SetEscape(escape);
    YrTaskData& task = *StoredTask()->GetData();
    const YrObjectGroupMap& map = task.GetObjectGroupMap();
    const int entity = StoredEntity()->GetIdx();
    const auto expect_report = [escape](int result) {
      EXPECT_EQ(result, escape ? 0 : -1);
      EXPECT_EQ(Alerts(), DbErrors(escape ? 0 : 1));
    };
    int out = -7;

    expect_report(task.AddObject(simhost::AddHostObject()));
    simhost::FailCall(Call::kGroupCreate);
    expect_report(task.AddObject(entity));
    expect_report(map.GetNth(1, 10, 0, out));
    expect_report(map.GetPos(1, 10, entity, out));
    simhost::FailCall(Call::kGroupInsert);
    expect_report(task.AddObject(entity));
    EXPECT_EQ(map.GetSize(1, 10), 0);

    EXPECT_EQ(task.AddObject(entity), 0);
    std::vector<int> members = Members(task, kListed);
    EXPECT_THAT(members, ElementsAre(entity));
    expect_report(map.GetNth(1, 10, 1, out));
    expect_report(map.GetPos(1, 10, entity + 1, out));
    simhost::FailCall(Call::kGroupRead);
    expect_report(map.GetAll(1, 10, members));
    EXPECT_THAT(members, IsEmpty());
    EXPECT_EQ(out, -7);
  }
}

TEST_F(ObjectGroups, ChangeNothingAfterAFailedCopyStep) {
  const int entity = StoredEntity()->GetIdx();
  for (const bool escape : {false, true}) {
    simhost::SetEscape(escape);
    YrTaskData not_started(true);
    EXPECT_EQ(not_started.AddObject(entity), escape ? 0 : -1);
    EXPECT_EQ(not_started.GetGeomGroupMap().AddObject(1, entity), escape ? 0 : -1);
    EXPECT_EQ(Alerts(), DbErrors(escape ? 0 : 4));
  }
  EXPECT_EQ(simhost::CallCount(Call::kGroupCreate), 0);
}

TEST_F(ObjectGroups, HandOutPrivateIdsOutsideANetOperationAndSharedOnesInside) {
  YrTaskData& live = *StoredTask()->GetData();
  live.AddObject(StoredEntity()->GetIdx());
  live.GetChangeState().ResetCopies();
  YrTaskData snapshot(true);
  live.SnapshotTo(snapshot);
  Ids modules, types;
  std::vector<YrID*> ids;

  YrNetOpState::delete_in_progress = true;
  live.GetObjectGroupMap().CollectIds(modules, types, ids);
  YrNetOpState::delete_in_progress = false;
  EXPECT_FALSE(live.GetChangeState().HasChanges());

  live.GetObjectGroupMap().CollectIds(modules, types, ids);
  ASSERT_THAT(types, ElementsAre(10, 10));
  *ids[1] = kNoGroup;
  EXPECT_EQ(live.ReadObjectSize(1, 10), 0);
  EXPECT_EQ(snapshot.ReadObjectSize(1, 10), 1);

  live.GetGeomGroupMap().ForgetCopy();
  EXPECT_TRUE(live.GetChangeState().HasChanges());
  live.GetObjectGroupMap().ForgetCopy();
  EXPECT_FALSE(live.GetChangeState().HasChanges());
}

}  // namespace
}  // namespace TALVOR::KIVAN::DB::detail
