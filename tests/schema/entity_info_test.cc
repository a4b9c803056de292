#include "yrdb/entity_info.h"

#include "support/library_test.h"
#include "yrdb/property_builder.h"
#include "yrdb/register_helper.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

using ::testing::ElementsAre;

class EntityInfo : public LibraryTest {
 protected:
  static void Register(unsigned module, unsigned type, unsigned short version) {
    YrRegisterHelper helper;
    helper.SetModule(module);
    helper.SetType(type);
    helper.SetVersion(version);
    helper.AddGroupField(21, 1.0);
    helper.AddField(20, 7);
    ASSERT_TRUE(helper.Register());
    YrPropertyBuilder properties(module, type);
    properties.AddField(9, true);
    ASSERT_EQ(properties.Buid(), 0);
  }
};

TEST_F(EntityInfo, OfNoTypeHasNoEntry) {
  const YrEntityInfo info;
  unsigned module = 5;
  EXPECT_EQ(info.Size(), 0u);
  EXPECT_FALSE(info.GetEntity(0, &module, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr));
  EXPECT_EQ(module, 5u);
}

TEST_F(EntityInfo, HandsOutEachTypeByKeyAppendingItsFields) {
  Register(2, 1, 4);
  Register(1, 10, 3);
  const YrEntityInfo info;
  ASSERT_EQ(info.Size(), 2u);
  unsigned module = 0, type = 0;
  unsigned short version = 0;
  std::vector<unsigned> ids{99}, property_ids;
  std::vector<YrType> types;
  std::vector<YrLabel> labels, property_labels;
  ASSERT_TRUE(info.GetEntity(0, &module, &type, &version, &ids, &types, &labels, &property_ids,
                             nullptr, &property_labels));
  EXPECT_EQ(module, 1u);
  EXPECT_EQ(type, 10u);
  EXPECT_EQ(version, 3);
  EXPECT_THAT(ids, ElementsAre(99, 20, 21));
  EXPECT_THAT(types, ElementsAre(YR_TYPE_INT, YR_TYPE_DOUBLE));
  EXPECT_THAT(labels, ElementsAre(YR_LABEL_SINGLE, YR_LABEL_GROUP));
  EXPECT_THAT(property_ids, ElementsAre(9));
  EXPECT_THAT(property_labels, ElementsAre(YR_LABEL_SINGLE));
  ASSERT_TRUE(info.GetEntity(1, &module, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr));
  EXPECT_EQ(module, 2u);
  EXPECT_FALSE(info.GetEntity(2, &module, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr));
}

TEST_F(EntityInfo, KeepsItsSnapshotInEveryCopy) {
  Register(1, 10, 3);
  const YrEntityInfo info;
  YrEntityInfo assigned;
  assigned = info;
  Register(1, 11, 1);
  const YrEntityInfo copy(info);
  EXPECT_EQ(copy.Size(), 1u);
  EXPECT_EQ(assigned.Size(), 1u);
  assigned = YrEntityInfo();
  EXPECT_EQ(assigned.Size(), 2u);
  EXPECT_EQ(info.Size(), 1u);
}

}  // namespace
}  // namespace TALVOR::KIVAN::DB::detail
