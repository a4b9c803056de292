#include "host/orra/net_run.h"

#include <functional>
#include <memory>
#include <set>
#include <unordered_map>

#include <gtest/gtest.h>

#include "host/orra/object_manager.h"
#include "simhost/control.h"
#include "support/dummy_plugin.h"

namespace simhost {
namespace {

// A block that stores the index of one other object: it passes a net message on to it, unless the
// message comes back round to it, and rewrites it through the host's index map.
class LinkObj : public DummyObj {
 public:
  int OnNetMsg(YrObjMsg* msg) override {
    if (passing && !passes_round) return 0;
    passing = true;
    const int result = YrOmMsgFn::YrNetMsgIdx(link, msg);
    passing = false;
    return result;
  }
  int OnIdxMap(YrObjMsg*) override {
    YrOmMsgFn::YrOmIdxMap(&link);
    return 0;
  }
  int CopyTo(YrDbBaseObj* target) override {
    if (refuses_copy) return -1;
    static_cast<LinkObj*>(target)->link = link;
    return 0;
  }

  int link = -1;
  bool passing = false;
  bool passes_round = false;  // Passes a message on however often it comes back.
};

class LinkFactory : public YrDbBaseFac {
 public:
  LinkFactory() { YrDbBaseFacLog(7, 43, this, nullptr); }
  ~LinkFactory() override { YrDbBaseFacUnLog(7, 43); }

  YrDbBaseObj* Create() override {
    auto object = std::make_unique<LinkObj>();
    YrDbBaseObj* address = object.get();
    objects_.emplace(address, std::move(object));
    return address;
  }
  void Delete(YrDbBaseObj* object) override { objects_.erase(object); }

  int AddBlock(int link) {
    LinkObj free_object;
    free_object.link = link;
    WsObjHandle handle;
    return CdBaseBlkCreate(7, 43, &free_object, &handle) == 0 ? handle.index : -1;
  }
  std::size_t live_objects() const { return objects_.size(); }

 private:
  std::unordered_map<YrDbBaseObj*, std::unique_ptr<LinkObj>> objects_;
};

LinkObj* LinkAt(int index) {
  const WsObjHandle handle{index};
  return dynamic_cast<LinkObj*>(CdBaseBlkGetImplUtil(&handle));
}

bool IsLive(int index) {
  YrObjHandle handle{index};
  return YrOmObjClass(&handle) != -1;
}

// The method of the tests: lists every block it is asked about, except those kept.
std::set<int> kept;
int ListUnlessKept(YrObjHandle* object, YrObjMsg* msg) {
  return kept.count(object->index) ? 0 : YrOmAddToList(msg->list, object->index);
}

std::function<int()> post_action;
int Post(YrObjMsg*) { return post_action ? post_action() : 0; }

class SimulatedNetRun : public ::testing::Test {
 protected:
  SimulatedNetRun() {
    NewPart();
    YrOmMsgFn::SetMethodFn(kOmBlockClass, kOmListMsg, &ListUnlessKept);
  }
  ~SimulatedNetRun() override {
    kept.clear();
    post_action = nullptr;
    Reset();
  }

  // The index of the copy of `source`, or -2 when the run fails.
  static int Copy(int source) {
    YrObjHandle from{source}, to;
    return YrOmNetCopy(0, &from, &to, &Post) == 0 ? to.index : -2;
  }

  LinkFactory links_;
};

TEST_F(SimulatedNetRun, PutsItsOwnListMethodBackAtReset) {
  Reset();
  YrOmMethodFn method = nullptr;
  YrOmMsgFn::GetMethodFn(kOmBlockClass, kOmListMsg, &method);
  EXPECT_EQ(method, &HostListMethod);
}

TEST_F(SimulatedNetRun, CopiesWhatIsListedAfterThePostAndMapsOnlyTheCopiedIndices) {
  const int face = AddHostObject("face");
  const int c = links_.AddBlock(face), b = links_.AddBlock(c), a = links_.AddBlock(b);
  kept = {c};
  int posts = 0;
  post_action = [&] {
    ++posts;
    EXPECT_FALSE(IsLive(a + 1)) << "nothing is copied before the post action";
    return 0;
  };

  const int copy = Copy(a);
  EXPECT_EQ(posts, 1);
  ASSERT_GT(copy, a);
  const int b_copy = LinkAt(copy)->link;
  EXPECT_NE(b_copy, b);
  ASSERT_NE(LinkAt(b_copy), nullptr);
  EXPECT_EQ(LinkAt(b_copy)->link, c) << "c was not copied";
  EXPECT_EQ(links_.live_objects(), 5u) << "a, b and c, and the copies of a and b";
  EXPECT_EQ(LinkAt(a)->link, b);
  EXPECT_EQ(LinkAt(c)->link, face) << "the face's copy is named only in copies";
}

TEST_F(SimulatedNetRun, AnswersNoCopyForASourceThatIsNotListed) {
  const int a = links_.AddBlock(-1);
  kept = {a};
  EXPECT_EQ(Copy(a), -1);
}

TEST_F(SimulatedNetRun, DropsEveryCopyWhenOneIsRefusedAndNeverReusesTheirIndices) {
  const int b = links_.AddBlock(-1), a = links_.AddBlock(b);
  LinkAt(b)->refuses_copy = true;
  EXPECT_EQ(Copy(a), -2);
  EXPECT_EQ(links_.live_objects(), 2u);
  EXPECT_FALSE(IsLive(a + 1));
  EXPECT_GT(AddHostObject(), a + 2);
}

TEST_F(SimulatedNetRun, FailsARunWhenTheHostFailsACallOrAPostActionFails) {
  const int b = links_.AddBlock(-1), a = links_.AddBlock(b);
  for (Call call : {Call::kNetCopy, Call::kAddToList, Call::kNetMessage}) {
    FailCall(call);
    EXPECT_EQ(Copy(a), -2);
  }
  post_action = [] { return 5; };
  EXPECT_EQ(Copy(a), -2);
  EXPECT_EQ(links_.live_objects(), 2u);
}

TEST_F(SimulatedNetRun, EndsAWalkRoundACycleAndRefusesOneThatNeverEnds) {
  const int b = links_.AddBlock(-1), a = links_.AddBlock(b);
  LinkAt(b)->link = a;
  const int copy = Copy(a);
  ASSERT_GT(copy, 0);
  EXPECT_EQ(LinkAt(LinkAt(copy)->link)->link, copy);
  EXPECT_FALSE(WentTooDeep());

  LinkAt(a)->passes_round = LinkAt(b)->passes_round = true;
  EXPECT_EQ(Copy(a), -2);
  EXPECT_TRUE(WentTooDeep());
  Reset();
  EXPECT_FALSE(WentTooDeep());
}

// A chain of references nests the walk once per object, and once more for the end of the chain:
// one level deeper than the bound, a run is refused until the host is let go that deep, and Reset
// puts the bound back.
TEST_F(SimulatedNetRun, WalksAChainDeeperThanTheBoundOnlyWhenLetGoDeeper) {
  const auto fresh_chain = [this] {
    Reset();
    NewPart();
    YrOmMsgFn::SetMethodFn(kOmBlockClass, kOmListMsg, &ListUnlessKept);
    int head = -1;
    for (int i = 0; i < kMaxMessageDepth; ++i) head = links_.AddBlock(head);
    return head;
  };
  EXPECT_EQ(Copy(fresh_chain()), -2);
  EXPECT_TRUE(WentTooDeep());

  const int head = fresh_chain();
  SetMaxMessageDepth(kMaxMessageDepth + 1);
  ASSERT_GT(Copy(head), 0);
  EXPECT_EQ(links_.live_objects(), 2u * kMaxMessageDepth);
  EXPECT_FALSE(WentTooDeep());

  EXPECT_EQ(Copy(fresh_chain()), -2);
}

TEST_F(SimulatedNetRun, DeletesWhatIsListedAndTakesItOutOfEveryGroup) {
  const int face = AddHostObject("face");
  const int c = links_.AddBlock(-1), b = links_.AddBlock(c), a = links_.AddBlock(-1);
  int heads = -1, other = -1;
  ASSERT_EQ(YrOmObjGrpHeadCreate(&heads) | YrOmObjGrpHeadCreate(&other), 0);
  ASSERT_EQ(YrOmObjGrpIns(heads, a) | YrOmObjGrpIns(heads, face) | YrOmObjGrpIns(heads, b), 0);
  ASSERT_EQ(YrOmObjGrpIns(other, c) | YrOmObjGrpIns(other, b), 0);
  kept = {b};

  EXPECT_EQ(YrOmNetDelIdxEx(heads, &Post), 0);
  for (int gone : {heads, a, face, c}) EXPECT_FALSE(IsLive(gone)) << gone;
  EXPECT_TRUE(IsLive(b)) << "kept out by the method, it still passes the message on to c";
  EXPECT_EQ(YrOmObjGrpSize(other), 1);
}

TEST_F(SimulatedNetRun, RunsARunInsideAnotherPostActionAndKeepsTheOuterList) {
  const int inner = links_.AddBlock(-1), outer = links_.AddBlock(-1);
  post_action = [&] {
    post_action = nullptr;
    return YrOmNetDelIdxEx(inner, &Post);
  };
  EXPECT_EQ(YrOmNetDelIdxEx(outer, &Post), 0);
  EXPECT_FALSE(IsLive(inner));
  EXPECT_FALSE(IsLive(outer));
}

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
