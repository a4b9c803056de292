#include "host/index_remap.h"

#include <map>
#include <set>

#include "host/net_copy.h"
#include "host/stored_indices.h"
#include "support/net_run_test.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

class IndexRemap : public NetRunTest {
 protected:
  static std::vector<int> LinksOf(const YrDbBaseObj* object) {
    const std::vector<std::int32_t>* links = nullptr;
    dynamic_cast<const YrObjEntity&>(*object).GetData()->SelectStore(true).ReadHandleGroup(kLinks,
                                                                                           links);
    return links ? std::vector<int>(links->begin(), links->end()) : std::vector<int>{};
  }

  static YrObjData& DataOf(int index) {
    YrObjHandle handle{index};
    return *dynamic_cast<YrObj&>(*CdBaseBlkGetImplUtil(&handle)).GetData();
  }

  // What the block stores, part by part in the collectors' order.
  static std::vector<std::vector<int>> StoredIndices(int index) {
    std::vector<std::vector<int>> parts;
    for (YrIndexPart part : kAllIndexParts) {
      CopyStoredIndices(DataOf(index), part, parts.emplace_back());
    }
    return parts;
  }

  // Where the source stores an object of the copy, the copy stores that object's copy, the same
  // one wherever it is stored; every other index it stores unchanged. `copies` learns each pair.
  static void ExpectCounterparts(int source, int copy, const std::set<int>& copied,
                                 std::map<int, int>& copies) {
    SCOPED_TRACE("the copy of " + std::to_string(source));
    const auto from = StoredIndices(source), to = StoredIndices(copy);
    ASSERT_EQ(from.size(), to.size());
    for (std::size_t part = 0; part < from.size(); ++part) {
      ASSERT_EQ(from[part].size(), to[part].size()) << "part " << part;
      for (std::size_t i = 0; i < from[part].size(); ++i) {
        const int old_index = from[part][i], new_index = to[part][i];
        if (!copied.count(old_index)) {
          EXPECT_EQ(new_index, old_index) << "part " << part << " at " << i;
          continue;
        }
        EXPECT_FALSE(copied.count(new_index)) << "part " << part << " at " << i;
        EXPECT_EQ(copies.emplace(old_index, new_index).first->second, new_index);
      }
    }
  }
};

// An entity that owns two nodes, one through the other, and stores a shared holder, host objects
// and a geometry group, in single fields and groups of both stores.
TEST_F(IndexRemap, GivesTheCopiesOfAnEntityTheIndicesOfEachOthersCopies) {
  const int source = Holder(), node = Node(), inner = Node(), shared = Holder();
  const int face = simhost::AddHostObject(), edge = simhost::AddHostObject();
  ASSERT_EQ(Link(source, kLink, node), 0);
  FillLinks(source, {inner, shared, face, -1});
  EntityAt(node)->GetData()->SelectStore(true).Write<YrHandle>(kLink, inner);
  SetCount(inner, kOwned);
  SetCount(shared, 2);
  YrEntityData& data = *EntityAt(source)->GetData();
  ASSERT_EQ(data.GetGeomGroupMap().AddObject(3, edge), 0);
  const int group = static_cast<int>(data.GetGeomGroupMap().Entries().begin()->value);
  data.SelectStore(false).AddField<YrHandle>(kLink, node);
  data.SelectStore(false).AddGroupField<YrHandle>(kLinks, shared);
  data.GetChangeState().ResetCopies();

  const int copy = NetCopyEntity(source);
  ASSERT_GT(copy, 0);
  const std::set<int> copied = {source, node, inner, face, edge, group};
  std::map<int, int> copies = {{source, copy}};
  ExpectCounterparts(source, copy, copied, copies);
  ASSERT_TRUE(copies.count(node) && copies.count(inner));
  ExpectCounterparts(node, copies[node], copied, copies);
  EXPECT_EQ(LinksOf(EntityAt(copy))[1], shared) << "a shared entity is no object of the copy";
  ExpectNoRunLeftBehind();
}

// Longer than a part that the remap scans: each element, repeated or not, gets its own counterpart.
TEST_F(IndexRemap, GivesEveryElementOfALongHandleGroupItsCounterpart) {
  const int source = Holder(), shared = Holder(), face = simhost::AddHostObject();
  SetCount(shared, 2);
  std::set<int> copied = {source, face};
  YrFieldStore store = EntityAt(source)->GetData()->SelectStore(true);
  for (int i = 0; i < 20; ++i) {
    const int node = Node();
    SetCount(node, kOwned);
    copied.insert(node);
    for (int index : {node, shared, node, face, -1}) store.PushbackGroup<YrHandle>(kLinks, index);
  }
  EntityAt(source)->GetData()->GetChangeState().ResetCopies();

  const int copy = NetCopyEntity(source);
  ASSERT_GT(copy, 0);
  std::map<int, int> copies = {{source, copy}};
  ExpectCounterparts(source, copy, copied, copies);
  EXPECT_EQ(copies.size(), copied.size()) << "every copied node is stored by the copy";
  ExpectNoRunLeftBehind();
}

TEST_F(IndexRemap, GivesACopiedTaskItsCopiedListsAndGeometry) {
  YrObjTask* task = StoredTask();
  const int plain = Holder(), global = Holder(), face = simhost::AddHostObject();
  EntityAt(global)->GetData()->WriteFlags(kDefaultFlags | kGlobalReferable);
  SetCount(global, 1);
  YrTaskData& data = *task->GetData();
  ASSERT_EQ(data.AddObject(plain) | data.AddObject(global), 0);
  ASSERT_EQ(data.GetGeomGroupMap().AddObject(3, face), 0);
  const int list = static_cast<int>(data.GetObjectGroupMap().Entries().begin()->value);
  const int geometry = static_cast<int>(data.GetGeomGroupMap().Entries().begin()->value);
  data.GetChangeState().ResetCopies();

  const int copy = NetCopyTask(task->GetIdx());
  ASSERT_GT(copy, 0);
  std::map<int, int> copies = {{task->GetIdx(), copy}};
  ExpectCounterparts(task->GetIdx(), copy, {task->GetIdx(), plain, list, geometry}, copies);
  std::vector<int> members;
  static_cast<YrTaskData&>(DataOf(copy)).ReadAllObjects(kHolder.module, kHolder.type, members);
  ASSERT_EQ(members.size(), 2u);
  EXPECT_NE(members[0], plain);
  EXPECT_EQ(members[1], global);
  ExpectNoRunLeftBehind();
}

// A snapshot that the host keeps of a copy while the copies are being remapped shares its maps
// and groups; the net run takes no copy-on-write step of its own.
TEST_F(IndexRemap, LeavesASnapshotOfACopyTakenMeanwhileAsItWas) {
  const int source = Holder(), node = Node(), inner = Node();
  ASSERT_EQ(Link(source, kLink, node), 0);
  FillLinks(source, {inner});
  SetCount(inner, kOwned);
  YrGeomGroupMap& geometry = EntityAt(source)->GetData()->GetGeomGroupMap();
  ASSERT_EQ(geometry.AddObject(3, simhost::AddHostObject()), 0);
  const YrID group = geometry.Entries().begin()->value;
  EntityAt(source)->GetData()->GetChangeState().ResetCopies();
  const int copy = simhost::AddHostObject() + 1;
  simhost::SetSnapshotAtTouch(true);
  bool kept = false;
  simhost::SetIdxMapHook([&] {
    YrObjEntity* entity = EntityAt(copy);
    if (kept || !entity || LinkAt(copy) != node) return;
    kept = entity->ObjTouch() == 0;
  });

  ASSERT_EQ(NetCopyEntity(source), copy);
  simhost::SetIdxMapHook(nullptr);
  ASSERT_TRUE(kept);
  const std::vector<YrDbBaseObj*> snapshots = simhost::Snapshots(copy);
  ASSERT_EQ(snapshots.size(), 1u);
  const YrFieldStore& kept_store =
      dynamic_cast<const YrObjEntity&>(*snapshots[0]).GetData()->SelectStore(true);
  EXPECT_EQ(Show(kept_store, kLink), std::to_string(node));
  EXPECT_THAT(LinksOf(snapshots[0]), ElementsAre(inner));
  const YrObjData& kept_data = *dynamic_cast<const YrObjEntity&>(*snapshots[0]).GetData();
  EXPECT_EQ(kept_data.GetGeomGroupMap().Entries().begin()->value, group);
  EXPECT_NE(DataOf(copy).GetGeomGroupMap().Entries().begin()->value, group);
  EXPECT_NE(LinkAt(copy), node);
  EXPECT_THAT(LinksOf(EntityAt(copy)), ::testing::Not(ElementsAre(inner)));
}

// A merge gives host objects new indices: every part of a root is remapped, blocks of this library
// keep theirs.
TEST_F(IndexRemap, MapsTheHostObjectsOfEveryPartOfARootInAMerge) {
  YrObjRoot* root = StoredRoot();
  const int entity = Holder(), face = simhost::AddHostObject(), edge = simhost::AddHostObject();
  YrRootData& data = *root->GetData();
  ASSERT_EQ(data.GetGeomGroupMap().AddObject(3, edge), 0);
  ASSERT_EQ(data.AddObject(entity), 0);
  const int geometry = static_cast<int>(data.GetGeomGroupMap().Entries().begin()->value);
  const int list = static_cast<int>(data.GetObjectGroupMap().Entries().begin()->value);
  for (bool external : {true, false}) {
    data.SelectStore(external).AddField<YrHandle>(40, face);
    data.SelectStore(external).AddGroupField<YrHandle>(41, entity);
    data.SelectStore(external).PushbackGroup<YrHandle>(41, face);
  }
  data.GetChangeState().ResetCopies();

  EXPECT_EQ(simhost::SendIdxMap(root->GetIdx(),
                                {{face, 900}, {geometry, 901}, {list, 902}, {entity, 903}}),
            0);
  EXPECT_THAT(StoredIndices(root->GetIdx()),
              ElementsAre(ElementsAre(901), ElementsAre(902), ElementsAre(900),
                          ElementsAre(entity, 900), ElementsAre(900), ElementsAre(entity, 900)));
}

TEST_F(IndexRemap, MapsHostIndicesKeepsOtherBlocksAndLeavesTheNextChangeToTellTheHost) {
  const int entity = Holder(), face = simhost::AddHostObject(), other = Holder();
  FillLinks(entity, {face, other});
  const int touches = Touches();

  EXPECT_EQ(simhost::SendIdxMap(entity, {{face, 700}, {other, 701}}), 0);
  EXPECT_THAT(LinksOf(EntityAt(entity)), ElementsAre(700, other))
      << "a block of the library that no copy reserved keeps its index";
  EXPECT_EQ(Touches(), touches);
  EXPECT_EQ(Open(entity)->Write(kWeight, true, 8), 0);
  EXPECT_EQ(Touches(), touches + 1);
}

// The host keeps a state of the block at a touch inside its map call, and a module's change then
// grows the group that is being remapped: the rewrite must reach the live block, and only it.
TEST_F(IndexRemap, RewritesTheLiveBlockWhenTheHostTakesASnapshotMeanwhile) {
  const int entity = Holder();
  const int first = simhost::AddHostObject(), second = simhost::AddHostObject(),
            added = simhost::AddHostObject();
  FillLinks(entity, {first, second, first});
  simhost::SetSnapshotAtTouch(true);
  int calls = 0;
  simhost::SetIdxMapHook([&] {
    if (++calls != 2) return;  // The first element of the group, after the unset kLink.
    EXPECT_EQ(Open(entity)->Write(kWeight, true, 8), 0);
    YrObjEntity& object = *EntityAt(entity);
    ASSERT_EQ(object.ObjTouch(), 0);
    object.GetData()->SelectStore(true).PushbackGroup<YrHandle>(kLinks, added);
  });

  EXPECT_EQ(simhost::SendIdxMap(entity, {{first, 777}}), 0);
  simhost::SetIdxMapHook(nullptr);
  EXPECT_THAT(LinksOf(EntityAt(entity)), ElementsAre(777, second, 777, added));
  const std::vector<YrDbBaseObj*> snapshots = simhost::Snapshots(entity);
  ASSERT_EQ(snapshots.size(), 1u);
  EXPECT_THAT(LinksOf(snapshots[0]), ElementsAre(first, second, first));
}

}  // namespace
}  // namespace TALVOR::KIVAN::DB::detail
