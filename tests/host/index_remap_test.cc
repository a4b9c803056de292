#include "host/index_remap.h"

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
};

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
