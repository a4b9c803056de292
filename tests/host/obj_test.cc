#include "host/obj.h"

#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <typeinfo>
#include <vector>

#include "host/net_op_state.h"
#include "simhost/memory_stream.h"
#include "support/part_test.h"
#include "yrdb/messages.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

class Object : public PartTest {
 protected:
  // A change as the write protocol makes it: the touch, then the store.
  static int SetWeight(YrObjEntity* entity, int weight) {
    if (entity->ObjTouch() != 0) return -1;
    return entity->GetData()->SelectStore(true).Write<int>(kWeight, weight);
  }
  static void CloseChangeSet(YrObj* object) { object->GetData()->GetChangeState().ResetCopies(); }
  static int Touches() { return simhost::CallCount(Call::kTouch); }

  static int SendUserMsg(YrDbBaseObj* object, std::uint32_t id) {
    YrObjMsg msg;
    msg.id = id;
    return object->OnUserMsg(&msg);
  }
  static int SendName(YrDbBaseObj* object, YrObjHandle* from, YrObjHandle* to) {
    YrObjMsg msg;
    msg.first_object = from;
    msg.second_object = to;
    return object->OnNameMsg(&msg);
  }
};

TEST_F(Object, TouchesTheHostOncePerChangeSetAndEachSnapshotKeepsItsState) {
  simhost::SetSnapshotAtTouch(true);
  YrObjEntity* entity = StoredEntity(kUnlisted);
  EXPECT_EQ(SetWeight(entity, 8) | SetWeight(entity, 9), 0);
  EXPECT_EQ(Touches(), 1);
  CloseChangeSet(entity);
  simhost::EndEdit();
  EXPECT_EQ(SetWeight(entity, 10), 0);

  const std::vector<YrDbBaseObj*> snapshots = simhost::Snapshots(entity->GetIdx());
  ASSERT_EQ(snapshots.size(), 2u);
  EXPECT_EQ(Weight(snapshots[0]), "7");
  EXPECT_EQ(Weight(snapshots[1]), "9");
  EXPECT_EQ(Weight(entity), "10");
  EXPECT_EQ(dynamic_cast<YrObj*>(snapshots[0])->GetType(), kUnlisted.type);
}

TEST_F(Object, PassesOnAFailedTouchAndAsksAgainNextTime) {
  YrObjEntity* entity = FreeEntity();
  EXPECT_EQ(SetWeight(entity, 7), 0);
  EXPECT_EQ(YrObjEntity().ObjTouch(), 0);
  EXPECT_EQ(Touches(), 0) << "the host is not told of free objects";

  int index = -1;
  SaveEntityObj(entity, index);
  entity->GetData()->GetChangeState().Enable();
  simhost::FailCall(Call::kTouch);
  EXPECT_EQ(SetWeight(entity, 8), -1);
  EXPECT_FALSE(entity->GetData()->GetChangeState().IsStarted());
  EXPECT_EQ(SetWeight(entity, 8), 0);
  EXPECT_EQ(Touches(), 2);
}

TEST_F(Object, MovesWhenFreeCopiesDeeplyInANetCopyAndElseSharesItsValues) {
  YrObjTask moved, snapshot, deep;
  YrObjTask* free_task = FreeTask();
  const YrTaskData* block = free_task->GetData();
  EXPECT_EQ(free_task->CopyTo(&moved), 0);
  EXPECT_EQ(moved.GetData(), block);
  EXPECT_EQ(free_task->GetData(), nullptr);

  YrObjTask* task = StoredTask();
  EXPECT_EQ(task->CopyTo(&snapshot), 0);
  YrNetOpState::AddedSet()[task->GetIdx()] = 0;
  EXPECT_EQ(task->CopyTo(&deep), 0);

  const YrBytes* name = task->GetData()->ReadName();
  EXPECT_EQ(snapshot.GetData()->ReadName(), name);
  EXPECT_NE(deep.GetData()->ReadName(), name);
  EXPECT_THAT(deep.GetData()->ReadName(), Pointee(*name));
  for (const YrObjTask* copy : {&snapshot, &deep}) {
    EXPECT_TRUE(copy->GetData()->GetChangeState().IsEnabled());
    EXPECT_EQ(copy->GetData()->Header().Type(), 2u);
  }
}

TEST_F(Object, RefusesATargetThatHasABlockOrIsOfAnotherClass) {
  YrObjEntity* const occupied = FreeEntity(kUnlisted);
  YrObjRoot root;
  for (YrObjEntity* source : {FreeEntity(), StoredEntity()}) {
    for (YrDbBaseObj* target : std::vector<YrDbBaseObj*>{occupied, source, &root, nullptr}) {
      EXPECT_EQ(source->CopyTo(target), -1);
    }
    EXPECT_EQ(Weight(source), "7");
  }
  EXPECT_EQ(occupied->GetType(), kUnlisted.type);
  EXPECT_EQ(StoredTask()->CopyTo(&root), -1);
  EXPECT_EQ(YrObjRoot().CopyTo(&root), -1);
}

// The host asks an object its class between making it and filling it, and after its block has
// gone: without a block it answers the class that it was made for or that its last block had.
TEST_F(Object, AnswersTheClassOfItsBlockOrWithoutOneTheLastItKnew) {
  using Ids = std::tuple<std::uint32_t, std::uint32_t, int>;
  const Ids unlisted{kUnlisted.module, kUnlisted.type, 3};
  const Ids fallback{kBaseModule, kFallbackType, 0};
  YrDbBaseFac* const fallback_factory = YrDbBaseFacGet(kBlockFamily, kFallbackKey);
  const auto made_by_fallback = [&] { return static_cast<YrObj*>(fallback_factory->Create()); };
  const auto read_fails = [](YrObj* object) {
    simhost::MemoryStream truncated(std::string(1, '\1'));
    EXPECT_NE(object->Io(&truncated), 0);
    return object;
  };
  const auto snapshot_of_unlisted = [&] {
    YrObj* snapshot = made_by_fallback();
    EXPECT_EQ(StoredEntity(kUnlisted)->CopyTo(snapshot), 0);
    return snapshot;
  };
  struct Case {
    const char* name;
    std::function<YrObj*()> make;
    bool has_block;
    Ids ids;
  };
  const Case cases[] = {
      {"made by the fallback factory", made_by_fallback, false, fallback},
      {"made by its type's factory",
       [] { return static_cast<YrObj*>(Factories().FindEntity(1, 10)->Create()); }, false,
       Ids{kListed.module, kListed.type, 3}},
      {"a snapshot under the fallback class", snapshot_of_unlisted, true, unlisted},
      {"a snapshot whose block moved on, as the host's undo has it",
       [&] {
         YrObj* snapshot = snapshot_of_unlisted();
         EXPECT_EQ(snapshot->CopyTo(made_by_fallback()), 0);
         return snapshot;
       },
       false, unlisted},
      {"the move's target",
       [&] {
         YrObj* target = made_by_fallback();
         EXPECT_EQ(FreeEntity(kUnlisted)->CopyTo(target), 0);
         return target;
       },
       true, unlisted},
      {"made, then a read fails", [&] { return read_fails(made_by_fallback()); }, false, fallback},
      {"a snapshot, then a read fails", [&] { return read_fails(snapshot_of_unlisted()); }, false,
       unlisted},
      {"a root without a block",
       [] { return static_cast<YrObj*>(Factories().RootFactory()->Create()); }, false,
       Ids{kBaseModule, kRootType, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const YrObj* object = c.make();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetData() != nullptr, c.has_block);
    EXPECT_EQ(Ids(object->GetModule(), object->GetType(), object->GetVersion()), c.ids);
  }
}

// The cast answers as dynamic_cast does, whether or not the object is of the class expected.
TEST(CastFrom, AnswersAsDynamicCastWhateverClassIsExpected) {
  struct Base {
    virtual ~Base() = default;
  };
  struct Other {
    virtual ~Other() = default;
    int padding = 0;
  };
  struct Mid : Base {};
  struct Leaf : Other, Mid {};  // Mid lies away from Leaf's start.
  struct Stranger : Base {};
  Mid mid;
  Leaf leaf;
  Stranger stranger;
  // The class expected is one that derives from the class cast to, as the cast requires.
  for (Base* object : std::vector<Base*>{&mid, &leaf, &stranger, nullptr}) {
    for (const std::type_info* usual : {&typeid(Mid), &typeid(Leaf)}) {
      EXPECT_EQ(CastFrom<Mid>(object, *usual), dynamic_cast<Mid*>(object));
    }
    EXPECT_EQ(CastFrom<Mid>(object), dynamic_cast<Mid*>(object));
    EXPECT_EQ(CastFrom<Leaf>(object), dynamic_cast<Leaf*>(object));
  }
}

TEST_F(Object, ExchangesItsNameWithTheHost) {
  for (YrObj* object : std::vector<YrObj*>{StoredEntity(), StoredRoot(), StoredTask()}) {
    YrObjHandle named{simhost::AddHostObject("beam")}, other{simhost::AddHostObject()};
    EXPECT_EQ(SendName(object, &named, nullptr), 0);
    EXPECT_EQ(SendName(object, &other, nullptr), -1) << "the host has no name for it";
    EXPECT_THAT(object->GetData()->ReadName(), Pointee("beam\0"s));
    EXPECT_EQ(SendName(object, nullptr, &other), 0);
    EXPECT_STREQ(YrOmNameGet(&other), "beam");

    object->GetData()->WriteName("no NUL");
    SendName(object, nullptr, &other);
    object->GetData()->WriteName("");
    EXPECT_EQ(SendName(object, nullptr, &other), 0);
    EXPECT_STREQ(YrOmNameGet(&other), "no NUL");
  }
}

TEST_F(Object, KeepsItsNameWhenTheHostCannotGiveItsOwn) {
  YrObj* object = StoredEntity();
  const YrBytes name = *object->GetData()->ReadName();
  YrObjHandle named{simhost::AddHostObject("beam")};
  for (const Call call : {Call::kNameGet, Call::kNameLength}) {
    simhost::FailCall(call);
    EXPECT_EQ(SendName(object, &named, nullptr), -1);
    EXPECT_THAT(object->GetData()->ReadName(), Pointee(name));
  }
}

TEST_F(Object, AcceptsTheDefaultSetOfMessages) {
  const std::set<std::uint32_t> accepted = {13, 15, 16,  24,  25,  27,  35,  39,  40, 44,
                                            65, 86, 101, 114, 115, 116, 117, 127, 143};
  YrRegisterOmMethod(0, 1, 14, [](YrObjHandle*, YrObjMsg*) { return 0; });  // Never asked.
  for (YrObj* object : std::vector<YrObj*>{StoredEntity(), StoredRoot(), StoredTask()}) {
    for (std::uint32_t id = 0; id < 200; ++id) {
      ASSERT_EQ(SendUserMsg(object, id), accepted.count(id) ? 0 : -1) << id;
    }
  }
}

TEST_F(Object, LetsTheRegisteredMethodOfAnEntityTypeAnswer) {
  static int asked_for;
  const YrOmMethodFn accept = [](YrObjHandle* object, YrObjMsg*) {
    return asked_for = object->index, 0;
  };
  const YrOmMethodFn refuse = [](YrObjHandle*, YrObjMsg*) { return 5; };
  const YrOmMethodFn fail = [](YrObjHandle*, YrObjMsg*) -> int { throw std::runtime_error(""); };
  const auto [module, type] = kUnlisted;
  YrObjEntity* entity = StoredEntity(kUnlisted);

  EXPECT_EQ(YrRegisterOmMethod(module, type, 14, nullptr), -1);
  EXPECT_EQ(YrRegisterOmMethod(module, type, 14, accept), 0);
  EXPECT_EQ(YrRegisterOmMethod(module, type, 14, refuse), -1);
  EXPECT_EQ(YrRegisterOmMethod(module, type, 13, refuse), 0);
  EXPECT_EQ(SendUserMsg(entity, 14), 0);
  EXPECT_EQ(asked_for, entity->GetIdx());
  EXPECT_EQ(SendUserMsg(entity, 13), -1);
  EXPECT_EQ(SendUserMsg(StoredEntity(kListed), 13), 0);

  YrUnRegisterOmMethod(module, type, 13);
  EXPECT_EQ(SendUserMsg(entity, 13), 0);
  EXPECT_EQ(YrRegisterOmMethod(module, type, 13, fail), 0);
  EXPECT_EQ(SendUserMsg(entity, 13), -1) << "no exception reaches the host";
}

// Answers each operation behind the host's entries with a number of its own.
class Probe final : public YrObjWith<YrTaskData> {
  int Write(YrOmStream*) override { return 10; }
  int Read(YrOmStream*) override { return 20; }
  int PropagateNetMsg(YrObjMsg*) override { return 30; }
  int RemapIndices(YrObjMsg*) override { return 40; }
};

TEST_F(Object, DispatchesStreamsByDirectionAndNetMessagesByTheirCounters) {
  Probe probe;
  simhost::MemoryStream out, in("");
  EXPECT_EQ(probe.Io(&out), 10);
  EXPECT_EQ(probe.Io(&in), 20);

  YrObjMsg msg;
  msg.second_counter = 200;
  for (const auto& [first_counter, answer] : {std::pair(199, 30), {200, 1}, {255, 1}}) {
    msg.first_counter = static_cast<std::uint8_t>(first_counter);
    EXPECT_EQ(probe.OnNetMsg(&msg), answer);
  }
  EXPECT_EQ(probe.OnNetMsg(nullptr), 30);
  EXPECT_EQ(probe.OnIdxMap(&msg), 40);
}

TEST_F(Object, MarksItselfVisitedByAllButOneOfItsMessages) {
  const struct {
    int (YrDbBaseObj::*entry)(YrObjMsg*);
    int answer;
    bool marks;
  } cases[] = {
      {&YrDbBaseObj::OnAuxMsgA, -1, true}, {&YrDbBaseObj::OnAuxMsgB, 0, false},
      {&YrDbBaseObj::OnAuxMsgC, -1, true}, {&YrDbBaseObj::OnNameMsg, 0, true},
      {&YrDbBaseObj::OnUserMsg, -1, true},
  };
  YrObjMsg msg;
  for (const auto& c : cases) {
    YrObj* object = StoredEntity();
    EXPECT_EQ((object->*c.entry)(&msg), c.answer);
    EXPECT_EQ(YrNetOpState::IsVisited(object->GetIdx(), msg), c.marks);
  }
}

using VisitGuard = LibraryTest;

TEST_F(VisitGuard, AnotherMessageJoinsAtTheLastIndexAndStartsAnewElsewhere) {
  const YrObjMsg first{13}, joining{15}, unrelated{13};
  YrNetOpState::MarkVisited(1, first);
  YrNetOpState::MarkVisited(2, first);
  YrNetOpState::MarkVisited(2, joining);
  EXPECT_TRUE(YrNetOpState::IsVisited(1, joining));
  EXPECT_FALSE(YrNetOpState::IsVisited(1, unrelated));

  YrNetOpState::MarkVisited(3, unrelated);
  EXPECT_FALSE(YrNetOpState::IsVisited(1, first) || YrNetOpState::IsVisited(1, unrelated));
  EXPECT_TRUE(YrNetOpState::IsVisited(3, unrelated));
}

// Records what it hears; the watch list of an object is linked through the watches themselves.
class Listener final : public YrObjWatch {
 public:
  using YrObjWatch::WatchObject;
  void ObjectGone(YrObj* gone) override { heard.push_back(gone); }
  std::vector<YrObj*> heard;
};

// Two watches leave the list one after the other, from every pair of places (first, middle,
// last), and only the one still watching hears of the object's end.
TEST(ObjectWatch, LeavingFromAnyPlaceKeepsTheOthersLinked) {
  for (int first = 0; first < 3; ++first) {
    for (int second = 0; second < 3; ++second) {
      if (second == first) continue;
      SCOPED_TRACE(testing::Message() << first << " then " << second);
      auto watched = std::make_unique<YrObjEntity>();
      auto other = std::make_unique<YrObjEntity>();
      Listener listeners[3];
      for (Listener& listener : listeners) listener.WatchObject(watched.get());
      listeners[first].WatchObject(other.get());
      listeners[second].WatchObject(nullptr);
      watched.reset();
      for (int i = 0; i < 3; ++i) {
        const bool stayed = i != first && i != second;
        EXPECT_EQ(listeners[i].heard.size(), stayed ? 1u : 0u) << i;
        EXPECT_EQ(listeners[i].Watched(), i == first ? other.get() : nullptr) << i;
      }
      other.reset();
      EXPECT_EQ(listeners[first].heard.size(), 1u);
    }
  }
}

}  // namespace
}  // namespace TALVOR::KIVAN::DB::detail
