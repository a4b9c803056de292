#include <functional>
#include <string>
#include <vector>

#include "host/orra/blocks.h"
#include "support/dummy_plugin.h"
#include "support/part_test.h"
#include "yrdb/handle.h"
#include "yrdb/helper_pimpl.h"
#include "yrdb/task_helper.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

constexpr std::uint32_t kBytes = 21, kDoubles = 22, kTexts = 23;

using FieldChange = std::function<int(YrFieldStore)>;

// Stored objects changed as the access interface changes them, with the host keeping undo steps.
class Undo : public PartTest {
 protected:
  // An entity of kListed with byte data "abc", the doubles [1.5 1.5] and the texts [x]. From then
  // on the host keeps undo steps.
  static int NewEntity() {
    YrObjEntity* entity = StoredEntity();
    YrFieldStore fields = entity->GetData()->SelectStore(true);
    fields.AddField<Data>(kBytes, "abc");
    fields.AddGroupFieldFilled<double>(kDoubles, 1.5, 2);
    fields.AddGroupField<Data>(kTexts, "x");
    simhost::SetSnapshotAtTouch(true);
    return entity->GetIdx();
  }

  // The block's object now; an undo replaces it.
  static YrObj* Live(int index) {
    const WsObjHandle handle{index};
    return dynamic_cast<YrObj*>(CdBaseBlkGetImplUtil(&handle));
  }

  // One change set: the touch, the change, and the last accessor letting go.
  static void ChangeBlock(int index, const std::function<int(YrObjData&)>& change) {
    YrObj* object = Live(index);
    ASSERT_EQ(object->ObjTouch(), 0);
    ASSERT_EQ(change(*object->GetData()), 0);
    object->GetData()->GetChangeState().ResetCopies();
  }
  static void Change(int index, const FieldChange& change) {
    ChangeBlock(index, [&](YrObjData& data) { return change(data.SelectStore(true)); });
  }
  static void Rename(int index, const YrBytes& name) {
    ChangeBlock(index, [&](YrObjData& data) { return data.WriteName(name); });
  }
  static YrBytes Name(int index) { return *Live(index)->GetData()->ReadName(); }
  static void SetWeight(int index, int weight) {
    Change(index, [=](YrFieldStore fields) { return fields.Write<int>(kWeight, weight); });
  }

  static std::string State(int index) {
    const YrFieldStore& fields = Live(index)->GetData()->SelectStore(true);
    return Show(fields, kWeight) + " " + Show(fields, kBytes) + " " + Show(fields, kDoubles) + " " +
           Show(fields, kTexts);
  }
  static std::string Weight(int index) { return PartTest::Weight(Live(index)); }
};

TEST_F(Undo, PutsBackScalarsByteDataAndGroupsAndRedoesThem) {
  const struct {
    const char* what;
    FieldChange change;
    const char* changed;
  } cases[] = {
      {"scalar", [](YrFieldStore f) { return f.Write<int>(kWeight, 8); }, "8 abc [1.5 1.5] [x]"},
      {"byte data", [](YrFieldStore f) { return f.PushbackInData(kBytes, "de"); },
       "7 abcde [1.5 1.5] [x]"},
      {"group", [](YrFieldStore f) { return f.InsertGroup<double>(kDoubles, 1, 4.0); },
       "7 abc [1.5 4 1.5] [x]"},
      {"group element", [](YrFieldStore f) { return f.WriteGroup<double>(kDoubles, 0, 2.0); },
       "7 abc [2 1.5] [x]"},
      {"group of byte data", [](YrFieldStore f) { return f.PushbackInGroupData(kTexts, 0, "y"); },
       "7 abc [1.5 1.5] [xy]"},
      {"cleared group", [](YrFieldStore f) { return f.ClearGroup(kDoubles); }, "7 abc [] [x]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int entity = NewEntity();
    Change(entity, c.change);
    simhost::EndEdit();
    ASSERT_EQ(State(entity), c.changed);

    for (int round = 0; round < 2; ++round) {
      ASSERT_TRUE(simhost::Undo());
      EXPECT_EQ(State(entity), "7 abc [1.5 1.5] [x]");
      ASSERT_TRUE(simhost::Redo());
      EXPECT_EQ(State(entity), c.changed);
    }
  }
}

TEST_F(Undo, TakesBackOneEditOfSeveralBlocksAtATime) {
  const int first = NewEntity(), second = NewEntity();
  const int task = StoredTask()->GetIdx();
  const YrBytes task_name = Name(task);
  SetWeight(first, 8);
  SetWeight(second, 9);
  SetWeight(first, 10);
  Rename(task, "beam"s + '\0');
  simhost::EndEdit();
  SetWeight(second, 11);

  ASSERT_TRUE(simhost::Undo()) << "ends the edit in progress first";
  EXPECT_EQ(Weight(first) + Weight(second), "109");
  ASSERT_TRUE(simhost::Undo());
  EXPECT_EQ(Weight(first) + Weight(second), "77");
  EXPECT_EQ(Name(task), task_name);
  EXPECT_FALSE(simhost::Undo());

  ASSERT_TRUE(simhost::Redo());
  EXPECT_EQ(Weight(first) + Weight(second), "109");
  EXPECT_EQ(Name(task), "beam"s + '\0');
  ASSERT_TRUE(simhost::Redo());
  EXPECT_EQ(Weight(first) + Weight(second), "1011");
  EXPECT_FALSE(simhost::Redo());
}

TEST_F(Undo, CopiesEachTouchedBlockOncePerEditAndNoOtherBlock) {
  const int touched = NewEntity(), untouched = NewEntity();
  SetWeight(touched, 8);
  SetWeight(touched, 9);
  EXPECT_EQ(simhost::CallCount(Call::kTouch), 2);
  EXPECT_EQ(simhost::Snapshots(touched).size(), 1u);
  EXPECT_THAT(simhost::Snapshots(untouched), IsEmpty());

  simhost::EndEdit();
  SetWeight(touched, 10);
  EXPECT_EQ(simhost::Snapshots(touched).size(), 2u);
  ASSERT_TRUE(simhost::Undo());
  EXPECT_EQ(Weight(touched), "9");
  EXPECT_EQ(Weight(untouched), "7");
}

TEST_F(Undo, ANewEditDropsWhatCouldBeRedoneAndLeavesTheStepsBeforeIt) {
  const int entity = NewEntity();
  SetWeight(entity, 8);
  simhost::EndEdit();
  ASSERT_TRUE(simhost::Undo());
  ASSERT_TRUE(simhost::Redo());
  Change(entity, [](YrFieldStore f) { return f.PushbackInData(kBytes, "de"); });
  SetWeight(entity, 9);
  EXPECT_FALSE(simhost::Redo());
  EXPECT_EQ(State(entity), "9 abcde [1.5 1.5] [x]");

  ASSERT_TRUE(simhost::Undo());
  EXPECT_EQ(State(entity), "8 abc [1.5 1.5] [x]");
  ASSERT_TRUE(simhost::Undo());
  EXPECT_EQ(State(entity), "7 abc [1.5 1.5] [x]");
}

TEST_F(Undo, DoesNothingWithoutAStepOrAcrossADeletedBlock) {
  EXPECT_FALSE(simhost::Undo());
  EXPECT_FALSE(simhost::Redo());
  const int kept = NewEntity(), deleted = NewEntity();
  simhost::SetSnapshotAtTouch(false);
  SetWeight(kept, 9);
  EXPECT_FALSE(simhost::Undo()) << "the host kept nothing";

  simhost::SetSnapshotAtTouch(true);
  SetWeight(kept, 8);
  SetWeight(deleted, 8);
  simhost::DeleteObject(deleted);
  EXPECT_FALSE(simhost::Undo());
  EXPECT_EQ(Weight(kept), "8");
  EXPECT_FALSE(simhost::Undo()) << "the step stays, and stays refused";
}

// The dummy plug-in's CopyTo copies, where the library's moves a free object's block.
// Two entities, so that the second block's spare is the object that kept the first one's state.
TEST_F(Undo, RestoresAStepWholeOrNotAtAll) {
  DummyFactory factory(7, 42);
  const int entity = NewEntity(), other = NewEntity();
  const int dummy = factory.AddBlock({'a', 1, 2, 3, 4, 5});
  SetWeight(entity, 8);
  SetWeight(other, 9);
  ASSERT_EQ(DummyAt(dummy)->ObjTouch(), 0);
  std::get<char>(DummyAt(dummy)->values) = 'b';
  simhost::EndEdit();

  DummyAt(dummy)->refuses_copy = true;
  EXPECT_FALSE(simhost::Undo()) << "the present state cannot be kept for the redo";
  DummyAt(dummy)->refuses_copy = false;
  dynamic_cast<DummyObj*>(simhost::Snapshots(dummy).at(0))->refuses_copy = true;
  EXPECT_FALSE(simhost::Undo()) << "the kept state cannot be put back";
  EXPECT_EQ(Weight(entity) + Weight(other), "89");
  EXPECT_EQ(std::get<char>(DummyAt(dummy)->values), 'b');

  dynamic_cast<DummyObj*>(simhost::Snapshots(dummy).at(0))->refuses_copy = false;
  ASSERT_TRUE(simhost::Undo());
  EXPECT_EQ(Weight(entity) + Weight(other), "77");
  EXPECT_EQ(std::get<char>(DummyAt(dummy)->values), 'a');
  EXPECT_EQ(factory.live_objects(), 2u) << "the block's object and the one kept for the redo";
  ASSERT_TRUE(simhost::Redo());
  EXPECT_EQ(std::get<char>(DummyAt(dummy)->values), 'b');
  EXPECT_EQ(Weight(entity) + Weight(other), "89");
}

// Enough blocks in one edit that its step spans several chunks; the block that refuses comes last,
// so that every block before it must hand its state back.
TEST_F(Undo, RestoresAStepOfManyBlocksWholeOrNotAtAll) {
  DummyFactory factory(7, 42);
  std::vector<int> entities;
  for (int i = 0; i < 1100; ++i) entities.push_back(NewEntity());
  const int dummy = factory.AddBlock({'a', 1, 2, 3, 4, 5});
  const auto weights = [&] {
    std::string all;
    for (int entity : entities) all += Weight(entity) + " ";
    return all;
  };
  const std::string before = weights();
  for (std::size_t i = 0; i < entities.size(); ++i)
    SetWeight(entities[i], 100 + static_cast<int>(i));
  ASSERT_EQ(DummyAt(dummy)->ObjTouch(), 0);
  std::get<char>(DummyAt(dummy)->values) = 'b';
  simhost::EndEdit();
  const std::string after = weights();

  DummyAt(dummy)->refuses_copy = true;
  EXPECT_FALSE(simhost::Undo());
  EXPECT_EQ(weights(), after);
  DummyAt(dummy)->refuses_copy = false;
  ASSERT_TRUE(simhost::Undo());
  EXPECT_EQ(weights(), before);
  EXPECT_EQ(std::get<char>(DummyAt(dummy)->values), 'a');
  ASSERT_TRUE(simhost::Redo());
  EXPECT_EQ(weights(), after);
  EXPECT_EQ(std::get<char>(DummyAt(dummy)->values), 'b');
}

// An access object that holds a block's object across the undo of its change set has lost it: it
// neither reads nor changes the state that the redo keeps, and that state comes back without the
// access object's hold, so that the next change tells the host again.
TEST_F(Undo, AnEntityHeldOpenAcrossTheUndoIsGoneForItsHolder) {
  const int entity = NewEntity();
  {
    YrHelper::YrHelperPimpl held(YrIdxToHandle(entity));
    ASSERT_EQ(held.Write(kWeight, true, 8), 0);
    simhost::EndEdit();
    ASSERT_TRUE(simhost::Undo());
    int read = 0;
    EXPECT_NE(held.Read(kWeight, true, read), 0);
    EXPECT_NE(held.Write(kWeight, true, 9), 0);
    EXPECT_EQ(Weight(entity), "7");
  }
  ASSERT_TRUE(simhost::Redo());
  EXPECT_EQ(Weight(entity), "8");
  const int touches = simhost::CallCount(Call::kTouch);
  ASSERT_EQ(YrHelper::YrHelperPimpl(YrIdxToHandle(entity)).Write(kWeight, true, 10), 0);
  EXPECT_EQ(simhost::CallCount(Call::kTouch), touches + 1);
  ASSERT_TRUE(simhost::Undo());
  EXPECT_EQ(Weight(entity), "8");
}

// A task helper looks its block up before each use; the object is still the block's after the
// undo, but the data block it held is the redo's, and may be gone before the helper lets go.
TEST_F(Undo, ATaskHelperHeldOpenAcrossTheUndoLeavesTheStateItHeldAlone) {
  const int task = StoredTask()->GetIdx();
  const YrBytes name = Name(task);
  simhost::SetSnapshotAtTouch(true);
  {
    YrTaskHelper held(YrIdxToHandle(task));
    ASSERT_EQ(held.WriteName({"beam", 4}), 0);
    simhost::EndEdit();
    ASSERT_TRUE(simhost::Undo());
    YrData<char> read{};
    EXPECT_NE(held.ReadName(read), 0);
    EXPECT_NE(held.WriteName({"bolt", 4}), 0);
    SetWeight(NewEntity(), 8);  // A new edit: the state kept for the redo goes.
    EXPECT_FALSE(simhost::Redo());
  }
  EXPECT_EQ(Name(task), name);
}

TEST_F(Undo, ForgetsTheStatesOfAPlugInThatDestroysItsObjects) {
  const int entity = NewEntity();
  int dummy = -1;
  {
    DummyFactory factory(7, 42);
    dummy = factory.AddBlock();
    SetWeight(entity, 8);
    ASSERT_EQ(DummyAt(dummy)->ObjTouch(), 0);
    simhost::EndEdit();
  }
  EXPECT_THAT(simhost::Snapshots(dummy), IsEmpty());
  EXPECT_FALSE(simhost::Undo());
  EXPECT_EQ(Weight(entity), "8");
}

}  // namespace
}  // namespace TALVOR::KIVAN::DB::detail
