#include "host/object_store.h"

#include "support/library_test.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

// Counts its destructions.
class CountedObj final : public YrObjWith<YrTaskData> {
 public:
  explicit CountedObj(int& destroyed) : destroyed_(destroyed) {}
  ~CountedObj() override { ++destroyed_; }
  int Read(YrOmStream*) override { return -1; }
  int PropagateNetMsg(YrObjMsg*) override { return -1; }

 private:
  int& destroyed_;
};

TEST(ObjectStoreRemoval, DestroysEachObjectOnceInAnyOrder) {
  int destroyed = 0;
  YrObjectStore store;
  std::vector<YrObj*> objects;
  for (int i = 0; i < 4; ++i) objects.push_back(store.Add(std::make_unique<CountedObj>(destroyed)));
  for (int i : {0, 3, 1, 0, 2}) store.Remove(objects[i]);  // The first is removed twice.
  EXPECT_EQ(destroyed, 4);
  EXPECT_EQ(store.Size(), 0u);
}

TEST(ObjectStoreRemoval, LeavesAnObjectOfAnotherStoreAlone) {
  int destroyed = 0;
  YrObjectStore store, other;
  store.Add(std::make_unique<CountedObj>(destroyed));
  YrObj* foreign = other.Add(std::make_unique<CountedObj>(destroyed));
  store.Remove(foreign);
  EXPECT_EQ(destroyed, 0);
  EXPECT_EQ(store.Size(), 1u);
}

// The slab heap hands a freed slot out again: the address of a removed object comes back as that
// of an object that the store does not own, and then as one that it owns again.
TEST(ObjectStoreRemoval, GoesByWhatAnAddressHoldsNowNotByWhatItHeld) {
  int destroyed = 0;
  YrObjectStore store;
  const YrObj* removed = store.Add(std::make_unique<CountedObj>(destroyed));
  store.Remove(removed);
  std::vector<std::unique_ptr<CountedObj>> others;
  std::unique_ptr<CountedObj> reuser;
  while (!reuser && others.size() < 1000) {
    auto made = std::make_unique<CountedObj>(destroyed);
    (made.get() == removed ? reuser : others.emplace_back()) = std::move(made);
  }
  ASSERT_TRUE(reuser) << "no object took the freed slot";
  store.Remove(reuser.get());
  EXPECT_EQ(destroyed, 1) << "an object of nobody's left alone";
  store.Add(std::move(reuser));
  store.Remove(removed);
  EXPECT_EQ(destroyed, 2);
  EXPECT_EQ(store.Size(), 0u);
}

TEST(ObjectStoreRemoval, DestroysWhatIsLeftWithTheStore) {
  int destroyed = 0;
  {
    YrObjectStore store;
    for (int i = 0; i < 3; ++i) store.Add(std::make_unique<CountedObj>(destroyed));
  }
  EXPECT_EQ(destroyed, 3);
}

// The idle entity object is nobody's until handed out again: not counted, not destroyed by a
// Remove of its address, and only one is kept.
TEST(ObjectStoreIdleEntity, IsHandedOutAgainAndIsNobodysMeanwhile) {
  YrObjectStore store;
  YrObjEntity* first = store.NewEntityObj();
  YrObjEntity* second = store.NewEntityObj();
  ASSERT_NE(first, second);
  store.Retire(first);
  EXPECT_EQ(store.Size(), 1u);
  store.Remove(first);
  EXPECT_EQ(store.Size(), 1u);
  store.Retire(second);
  EXPECT_EQ(store.Size(), 0u) << "a second one is destroyed";
  EXPECT_EQ(store.NewEntityObj(), first);
  EXPECT_EQ(store.Size(), 1u);
  YrObjEntity* third = store.NewEntityObj();
  EXPECT_NE(third, first);
  EXPECT_EQ(store.Size(), 2u);
  store.Retire(third);  // Destroyed with the store.
}

}  // namespace
}  // namespace TALVOR::KIVAN::DB::detail
