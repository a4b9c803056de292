/*
 * Exercises how entities, tasks and the root pass net messages on to the objects whose indices
 * they hold. A test fills a block with links, groups and handles, lets SendsOf deliver a message
 * to it, and compares the number of sends that the host counted. The list message is passed on
 * only by an object entered in the shared added set, so those tests fill and clear that set
 * themselves. HookObj and HookFactory let a test write to a block in the middle of its own sends.
 */
#include "host/net_msg.h"

#include <deque>
#include <functional>
#include <memory>
#include <unordered_map>

#include "host/msg_ignore_set.h"
#include "host/net_run_scope.h"
#include "support/dummy_plugin.h"
#include "support/net_run_test.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

// A block of another plug-in that runs `on_message` when a net message reaches it.
class HookObj : public DummyObj {
 public:
  int OnNetMsg(YrObjMsg*) override {
    // Calling an empty std::function throws, so a block without a hook just answers 0.
    if (on_message) on_message();
    return 0;
  }
  std::function<void()> on_message;
};

// Stays registered under 7 and 44 for as long as it lives, and owns the blocks it creates. They
// are destroyed with it, so a test must keep the factory alive while it uses a hook.
class HookFactory : public YrDbBaseFac {
 public:
  HookFactory() { YrDbBaseFacLog(7, 44, this, nullptr); }
  ~HookFactory() override { YrDbBaseFacUnLog(7, 44); }
  YrDbBaseObj* Create() override {
    auto object = std::make_unique<HookObj>();
    // Taken before the move, which leaves the local pointer empty.
    YrDbBaseObj* address = object.get();
    objects_.emplace(address, std::move(object));
    return address;
  }
  void Delete(YrDbBaseObj* object) override { objects_.erase(object); }

  // The local object serves only for the creation call. The block to work with is the one found
  // through the handle, and the result is null if the creation fails or the block is of another
  // type.
  HookObj* AddBlock() {
    HookObj free_object;
    WsObjHandle handle;
    if (CdBaseBlkCreate(7, 44, &free_object, &handle) != 0) return nullptr;
    return dynamic_cast<HookObj*>(CdBaseBlkGetImplUtil(&handle));
  }

 private:
  std::unordered_map<YrDbBaseObj*, std::unique_ptr<HookObj>> objects_;
};

class NetMsg : public NetRunTest {
 protected:
  // How many sends the object's propagation made, those that it set off included. Each call is a
  // message of its own, which the visit guard does not take for an earlier one.
  int SendsOf(YrObj& object, std::uint32_t id) {
    YrObjMsg& msg = messages_.emplace_back();
    msg.id = id;
    msg.second_counter = 1;
    // The host's counter runs on over the whole test, so the sends of one call are the difference.
    const int before = simhost::CallCount(Call::kNetMessage);
    EXPECT_EQ(object.OnNetMsg(&msg), 0);
    return simhost::CallCount(Call::kNetMessage) - before;
  }

  // An empty object group of the host, and a plain host object.
  static int EmptyGroup() {
    int group = -1;
    EXPECT_EQ(YrOmObjGrpHeadCreate(&group), 0);
    return group;
  }

 private:
  // A deque does not move its elements when it grows at the end, so earlier messages stay where
  // they are and no two share an address.
  std::deque<YrObjMsg> messages_;
};

TEST_F(NetMsg, PassesAMessageRoundACycleOnce) {
  const int a = Holder(), b = Holder();
  ASSERT_EQ(Link(a, kLink, b) | Link(b, kLink, a), 0);
  EXPECT_EQ(SendsOf(*EntityAt(a), 13), 2) << "to b, then from b back to a, which stops there";
}

TEST_F(NetMsg, SendsAnIndexHeldTwiceOnceAndPassesAnUnsetHandleToTheHost) {
  const int entity = Node(), face = simhost::AddHostObject();
  // The entity now holds four handles but only two different values: -1 in both single links, and
  // the face twice in the group.
  FillLinks(entity, {face, face});
  EXPECT_EQ(SendsOf(*EntityAt(entity), 13), 2) << "-1 for kLink and kSecond, and the face";
}

TEST_F(NetMsg, HoldsBackOnlyTheInternalHandlesOfAFilteredType) {
  const int entity = Holder(), face = simhost::AddHostObject(), other = simhost::AddHostObject();
  Link(entity, kLink, face);
  YrEntityData& data = *EntityAt(entity)->GetData();
  // Both entries go to the internal store and name the same object, so together they make one
  // send. The link to the face lies in the external store, which the filter leaves alone.
  data.SelectStore(false).AddField<YrHandle>(30, other);
  data.SelectStore(false).AddGroupField<YrHandle>(31, other);
  data.GetGeomGroupMap().Load({{1, static_cast<YrID>(EmptyGroup())}});
  EXPECT_EQ(SendsOf(*EntityAt(entity), 13), 3) << "the geometry group, the face and the other";
  YrMsgIgnoreSet::GetInstance().Insert(kHolder.module, kHolder.type, 0, false, 13);
  EXPECT_EQ(SendsOf(*EntityAt(entity), 13), 2) << "the geometry group and the face";
  // The rule names 13 only, so 14 still goes to all three.
  EXPECT_EQ(SendsOf(*EntityAt(entity), 14), 3);
}

TEST_F(NetMsg, LetsTheRootLeaveOutWhatItsMessagesSay) {
  YrObjRoot* root = StoredRoot();
  YrObjTask* task = StoredTask();
  for (YrRootData* data :
       {static_cast<YrRootData*>(root->GetData()), static_cast<YrRootData*>(task->GetData())}) {
    // Root and task get the same two targets, a group and a handle, so 2 sends mean that nothing
    // was left out. The root sends nothing for 114 and 117 and one for 25 and 40, while the task
    // sends both for 25 and 114.
    data->GetObjectGroupMap().Load({{TypeKey(1, 10), static_cast<YrID>(EmptyGroup())}});
    data->SelectStore(true).AddField<YrHandle>(1, simhost::AddHostObject());
  }
  const struct Case {
    YrObj* object;
    std::uint32_t id;
    int sends;
  } cases[] = {{root, 13, 2}, {root, 114, 0}, {root, 117, 0}, {root, 25, 1},
               {root, 40, 1}, {task, 25, 2},  {task, 114, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + (c.object == root ? " to the root" : " to the task"));
    EXPECT_EQ(SendsOf(*c.object, c.id), c.sends);
  }
}

TEST_F(NetMsg, PassesTheListMessageOnOnlyFromAListedObjectAndOnlyOnce) {
  YrObjTask* task = StoredTask();
  task->GetData()->SelectStore(true).AddField<YrHandle>(1, simhost::AddHostObject());
  const int entity = Node();
  YrObj* objects[] = {EntityAt(entity), StoredRoot(), task};
  for (YrObj* object : objects) {
    object->GetData()->SelectStore(true).AddField<YrHandle>(40, simhost::AddHostObject());
  }
  for (YrObj* object : objects) {
    SCOPED_TRACE(object->GetIdx());
    EXPECT_EQ(SendsOf(*object, kOmListMsg), 0) << "not listed";
    YrNetOpState::AddedSet().emplace(object->GetIdx(), 0);
    EXPECT_GT(SendsOf(*object, kOmListMsg), 0);
    // SendsOf uses a new message each time, so this 0 cannot come from the visit guard: having
    // passed the message on is remembered outside the message.
    EXPECT_EQ(SendsOf(*object, kOmListMsg), 0) << "passed on once";
  }
  // The set is shared beyond this test, and entries left in it would make these indices count as
  // listed later on.
  YrNetOpState::AddedSet().clear();
}

// While a net run goes, a block's indices are read as they lie, with no copy-on-write step: the
// list message still reaches every one of them, in every part.
TEST_F(NetMsg, PassesTheListMessageToEveryPartAlsoWhileANetRunGoes) {
  YrObjTask* task = StoredTask();
  YrTaskData& data = *task->GetData();
  ASSERT_EQ(data.AddObject(Node()), 0);
  ASSERT_EQ(data.GetGeomGroupMap().AddObject(3, simhost::AddHostObject()), 0);
  for (bool external : {true, false}) {
    YrFieldStore store = data.SelectStore(external);
    store.AddField<YrHandle>(40, simhost::AddHostObject());
    store.AddGroupField<YrHandle>(41, simhost::AddHostObject());
    store.PushbackGroup<YrHandle>(41, simhost::AddHostObject());
  }
  data.GetChangeState().ResetCopies();
  const auto list_sends = [&](bool& in_progress) {
    YrNetOpState::AddedSet().clear();
    // A listing lets the message through once, so each measurement needs a fresh entry.
    YrNetOpState::AddedSet().emplace(task->GetIdx(), 0);
    const YrNetRunFlag running(in_progress);
    return SendsOf(*task, kOmListMsg);
  };
  // Takes the place of a run's flag, so the same helper can also measure with no run going.
  bool outside_a_run = false;
  const int sends = list_sends(outside_a_run);
  // Two groups and three handles in each of two stores make 8. It is a lower bound, as the task
  // may hold further handles of its own.
  EXPECT_GE(sends, 8) << "two groups, and three handles in each store";
  EXPECT_EQ(list_sends(YrNetOpState::copy_in_progress), sends);
  EXPECT_EQ(list_sends(YrNetOpState::delete_in_progress), sends);
  YrNetOpState::AddedSet().clear();
}

TEST_F(NetMsg, SendsWhatTheBlockHeldWhenTheSendsBeganWhateverTheyDoToIt) {
  HookFactory hooks;
  HookObj* hook = hooks.AddBlock();
  ASSERT_NE(hook, nullptr);
  const int entity = Node(), face = simhost::AddHostObject();
  FillLinks(entity, {hook->GetIdx(), face});
  simhost::SetSnapshotAtTouch(true);
  hook->on_message = [&] {
    // A module's write that grows the group, after the host has taken its snapshot.
    YrObjEntity& object = *EntityAt(entity);
    ASSERT_EQ(object.ObjTouch(), 0);
    // Growth like this can move the group's storage, so sends that still read the live group could
    // follow an address that is no longer valid.
    for (int i = 0; i < 64; ++i) {
      object.GetData()->SelectStore(true).PushbackGroup<YrHandle>(kLinks, face);
    }
  };
  EXPECT_EQ(SendsOf(*EntityAt(entity), 13), 3) << "-1 for the unset handles, and the two it held";
}

// A net run reads a block's parts as they lie, all before its first send: a send that grows a later
// part, here a module's write reached through the single handle, adds nothing to what is passed on.
TEST_F(NetMsg, PassesOnTheListMessageToWhatTheBlockHeldWhenItCameAlsoWhileANetRunGoes) {
  HookFactory hooks;
  HookObj* hook = hooks.AddBlock();
  ASSERT_NE(hook, nullptr);
  const int entity = Node(), face = simhost::AddHostObject();
  YrFieldStore store = EntityAt(entity)->GetData()->SelectStore(true);
  ASSERT_EQ(store.AddField<YrHandle>(40, hook->GetIdx()), 0);
  FillLinks(entity, {face});
  std::uint32_t links = 0, held = 0;
  ASSERT_EQ(store.ReadGroupSize(kLinks, held), 0);
  const auto list_sends = [&](bool grow) {
    // The hook stays installed after list_sends returns, so grow is captured by value; a reference
    // to the parameter would dangle.
    hook->on_message = [&, grow] {
      for (int i = 0; grow && i < 64; ++i) {
        YrFieldStore links = EntityAt(entity)->GetData()->SelectStore(true);
        ASSERT_EQ(links.PushbackGroup<YrHandle>(kLinks, face), 0);
      }
    };
    YrNetOpState::AddedSet().clear();
    YrNetOpState::AddedSet().emplace(entity, 0);
    const YrNetRunFlag running(YrNetOpState::delete_in_progress);
    return SendsOf(*EntityAt(entity), kOmListMsg);
  };
  // The run without growth gives the number that the growing run has to match.
  const int sends = list_sends(false);
  EXPECT_GE(sends, 2) << "the hook and the face";
  EXPECT_EQ(list_sends(true), sends);
  // Shows that the hook really wrote during the second run; without the 64 new entries the equal
  // numbers of sends would prove nothing.
  EXPECT_EQ(store.ReadGroupSize(kLinks, links), 0);
  EXPECT_EQ(links, held + 64) << "the write went through";
  YrNetOpState::AddedSet().clear();
}

}  // namespace
}  // namespace TALVOR::KIVAN::DB::detail
