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

TEST(ObjectStoreRemoval, DestroysWhatIsLeftWithTheStore) {
  int destroyed = 0;
  {
    YrObjectStore store;
    for (int i = 0; i < 3; ++i) store.Add(std::make_unique<CountedObj>(destroyed));
  }
  EXPECT_EQ(destroyed, 3);
}

}  // namespace
}  // namespace TALVOR::KIVAN::DB::detail
