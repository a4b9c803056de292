#include "host/persist.h"

#include "host/object_store.h"
#include "support/dummy_plugin.h"
#include "support/part_test.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

using Persist = PartTest;

TEST_F(Persist, MovesTheDataIntoABlockThatKnowsItsRealType) {
  for (const EntityType& type : {kListed, kUnlisted}) {
    YrObjEntity* entity = FreeEntity(type);
    const YrEntityData* data = entity->GetData();
    YrObjHandle handle;
    ASSERT_TRUE(PersistEntityObj(entity, &handle));

    EXPECT_EQ(CdBaseBlkGetImplUtil(&handle), entity);
    EXPECT_EQ(entity->GetIdx(), handle.index);
    EXPECT_EQ(entity->GetData(), data);
    EXPECT_EQ(TypeKey(entity->GetModule(), entity->GetType()), TypeKey(type.module, type.type));
    EXPECT_EQ(entity->GetVersion(), 3);
  }
  EXPECT_EQ(YrObjectStore::GetInstance().Size(), 2u) << "the free objects are gone";
  simhost::DropPart();
  EXPECT_EQ(YrObjectStore::GetInstance().Size(), 0u);
}

TEST_F(Persist, LeavesTheCallerItsObjectWhenItFails) {
  const auto expect_refusal = [](YrObjEntity* entity) {
    YrObjEntity* kept = entity;
    int index = -7;
    EXPECT_FALSE(SaveEntityObj(kept, index));
    EXPECT_EQ(index, -7);
    ASSERT_EQ(kept, entity);
    EXPECT_TRUE(!kept || Weight(kept) == "7");
  };
  YrObjEntity* const entity = FreeEntity();
  expect_refusal(nullptr);
  expect_refusal(StoredEntity());

  simhost::FailCall(Call::kBlockCreate);
  expect_refusal(entity);
  {
    const DummyFactory impostor(2, TypeKey(kListed.module, kListed.type));
    expect_refusal(entity);
  }

  const int creations = simhost::CallCount(Call::kBlockCreate);
  simhost::DropPart();
  expect_refusal(entity);
  simhost::NewPart();
  YrDbBaseExit();
  expect_refusal(entity);
  EXPECT_EQ(simhost::CallCount(Call::kBlockCreate), creations);
}

// The block holds the data by then; a block left without its object would be written as an empty
// one, and the caller would hold an empty free object.
TEST_F(Persist, TakesTheBlockAsMadeWhenTheHostCannotHandOutItsObject) {
  YrObjEntity* entity = FreeEntity();
  YrObjTask* task = FreeTask();
  const YrObjData* entity_data = entity->GetData();
  const YrObjData* task_data = task->GetData();
  const std::size_t objects = YrObjectStore::GetInstance().Size();
  int entity_index = -1, task_index = -1;
  simhost::FailCall(Call::kBlockImpl);
  ASSERT_TRUE(SaveEntityObj(entity, entity_index));
  simhost::FailCall(Call::kBlockImpl);
  ASSERT_TRUE(SaveTaskObj(task, task_index));

  YrObjHandle entity_block{entity_index}, task_block{task_index};
  EXPECT_EQ(CdBaseBlkGetImplUtil(&entity_block), entity);
  EXPECT_EQ(CdBaseBlkGetImplUtil(&task_block), task);
  EXPECT_EQ(entity->GetData(), entity_data);
  EXPECT_EQ(task->GetData(), task_data);
  EXPECT_EQ(Weight(entity), "7");
  EXPECT_EQ(YrObjectStore::GetInstance().Size(), objects) << "the free objects are gone";
  EXPECT_EQ(simhost::CallCount(Call::kBlockImpl), 4) << "asked once more each, by the test";
}

// Saving keeps the free object, its block moved away, for the next object a factory makes: that
// one must come out as new as any, of its own factory's type, and leave the saved block alone.
TEST_F(Persist, MakesTheNextObjectAsNewWhateverTheSavedOneLeftBehind) {
  struct Case {
    const char* name;
    bool with_defaults;
    EntityType type;
  };
  for (const Case& c : {Case{"with defaults", true, kUnlisted}, Case{"empty", false, kListed},
                        Case{"empty, other type", false, kUnlisted}}) {
    SCOPED_TRACE(c.name);
    YrObjEntity* saved = FreeEntity(kListed);
    saved->GetData()->SelectStore(true).Write<int>(kWeight, 9);
    const std::size_t objects = YrObjectStore::GetInstance().Size();
    int index = -1;
    ASSERT_TRUE(SaveEntityObj(saved, index));
    EXPECT_EQ(YrObjectStore::GetInstance().Size(), objects) << "the free object is nobody's";

    YrFactory* factory = Factories().FindEntity(c.type.module, c.type.type);
    auto* next = static_cast<YrObjEntity*>(c.with_defaults ? factory->CreateWithDefaults()
                                                           : factory->Create());
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next, saved);
    EXPECT_TRUE(next->IsTemporary());
    EXPECT_EQ(TypeKey(next->GetModule(), next->GetType()), TypeKey(c.type.module, c.type.type));
    EXPECT_EQ(next->GetVersion(), 3);
    EXPECT_EQ(next->GetData() != nullptr, c.with_defaults);
    if (c.with_defaults) {
      EXPECT_EQ(Weight(next), "7");
    }
    EXPECT_EQ(YrObjectStore::GetInstance().Size(), objects + 1);

    const YrObjHandle handle{index};
    EXPECT_EQ(CdBaseBlkGetImplUtil(&handle), saved);
    EXPECT_EQ(Weight(saved), "9");
    factory->Delete(next);
    EXPECT_EQ(YrObjectStore::GetInstance().Size(), objects);
  }
}

}  // namespace
}  // namespace TALVOR::KIVAN::DB::detail
