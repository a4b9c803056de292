#include "host/orra/net_run.h"

#include <gtest/gtest.h>

#include "host/orra/object_manager.h"
#include "simhost/control.h"
#include "support/dummy_plugin.h"

namespace simhost {
namespace {

TEST(SimulatedNetDelete, DeletesOneLiveObjectOutOfEveryGroupAndRefusesAnyOther) {
  NewPart();
  DummyFactory factory(7, 42);
  const int block = factory.AddBlock(), face = AddHostObject("face");
  int group = -1;
  ASSERT_EQ(YrOmObjGrpHeadCreate(&group) | YrOmObjGrpIns(group, face), 0);

  EXPECT_EQ(YrOmNetDelIdx(face), 0);
  EXPECT_EQ(YrOmObjGrpSize(group), 0);
  EXPECT_EQ(YrOmNetDelIdx(block), 0);
  EXPECT_EQ(factory.live_objects(), 0u);
  for (int gone : {face, block, 0, -1, 999}) EXPECT_EQ(YrOmNetDelIdx(gone), -1) << gone;

  const int other = AddHostObject();
  FailCall(Call::kNetDelete);
  EXPECT_EQ(YrOmNetDelIdx(other), -1);
  EXPECT_EQ(YrOmNetDelIdx(other), 0);
  Reset();
}

}  // namespace
}  // namespace simhost
