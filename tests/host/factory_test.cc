/*
 * Tests how factories make objects: filled with default data for modules, or empty for the host.
 * An entity's defaults come in layers, from its kind, its type and then the property builder, and
 * a field that the kind already has keeps its value. Because a factory reuses defaults it has
 * already worked out, the tests change an object, the registry or the version between two
 * creations and then look at the next object. Alerts and the object store's size show whether a
 * creation failed or left something behind.
 */
#include "host/factory.h"

#include "host/object_store.h"
#include "store/system_fields.h"
#include "support/part_test.h"
#include "yrdb/property_builder.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

using Factory = PartTest;

// The plus promotes the narrow version to int, so that it compares with plain literals.
auto IdsOf(const YrObj& object) {
  return std::make_tuple(object.GetModule(), object.GetType(), +object.GetVersion());
}

TEST_F(Factory, GivesANewEntityTheKindThenTheTypeThenItsOwnProperties) {
  YrPropertyBuilder own(kListed.module, kListed.type);
  own.AddField(9, -1);
  own.AddField(2, 99u);  // These two are the kind's already.
  own.AddField(6, 99);
  own.Buid();

  YrObjEntity* entity = FreeEntity();
  Texts internal;
  // Fields 2 and 6 must not show the 99 added above. Field 3 is the kind's 57 with the bit of
  // value 2 set, and kWeight shows "-" because only the external store has it.
  for (std::uint32_t id : {1u, 2u, 3u, 4u, 6u, 9u, kWeight}) {
    internal.push_back(Show(entity->GetData()->SelectStore(false), id));
  }
  EXPECT_THAT(internal, ElementsAre("widget\0"s, "0", "59", "0", "[]", "-1", "-"));
  EXPECT_EQ(Weight(entity), "7");
  EXPECT_EQ(IdsOf(*entity), std::make_tuple(1u, 10u, 3));
  EXPECT_EQ(entity->GetData()->Header().LastVersion(), 3);
  EXPECT_FALSE(entity->GetData()->GetChangeState().IsEnabled());
  EXPECT_THAT(Alerts(), IsEmpty());
}

// The first entity's defaults are copied into the next ones, as long as the registry and the
// factory's version stay as they were.
TEST_F(Factory, GivesEachNewEntityItsOwnCopyOfTheDefaultsRegisteredWhenItIsMade) {
  for (int i = 0; i < 3; ++i) {
    YrObjEntity* entity = FreeEntity();
    EXPECT_EQ(Weight(entity), "7");
    EXPECT_THAT(entity->GetData()->ReadName(), Pointee("widget\0"s));
    // Spoils this entity after the checks: if it shared its defaults with the next one, the next
    // round would read 8 and "changed".
    entity->GetData()->SelectStore(true).Write<int>(kWeight, 8);
    entity->GetData()->WriteName(StoredName("changed"));
  }

  // Registered after three creations, so field 9 appears only if the factory drops the defaults it
  // had kept.
  YrPropertyBuilder own(kListed.module, kListed.type);
  own.AddField(9, -1);
  own.Buid();
  YrObjEntity* later = FreeEntity();
  EXPECT_EQ(Weight(later), "7");
  EXPECT_THAT(later->GetData()->ReadName(), Pointee("widget\0"s));
  EXPECT_EQ(Show(later->GetData()->SelectStore(false), 9), "-1");
  Factories().FindEntity(kListed.module, kListed.type)->RaiseVersion(5);
  EXPECT_EQ(FreeEntity()->GetData()->Header().Version(), 5);
  EXPECT_EQ(Show(FreeEntity(kUnlisted)->GetData()->SelectStore(false), 9), "-") << "another type";
  EXPECT_THAT(Alerts(), IsEmpty());
}

// An empty object answers its class from what the factory stamped it with, which must follow the
// factory's version as it is raised.
TEST_F(Factory, StampsAnEmptyObjectWithTheVersionThatTheFactoryHasNow) {
  YrFactoryEntity* factory = Factories().FindEntity(kListed.module, kListed.type);
  // The list starts at the version the factory already has and repeats 5, so raising to an equal
  // version is covered too.
  for (std::uint16_t version : {3, 5, 5, 9}) {
    factory->RaiseVersion(version);
    const auto* empty = static_cast<YrObj*>(factory->Create());
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->GetData(), nullptr);
    EXPECT_EQ(IdsOf(*empty), std::make_tuple(kListed.module, kListed.type, +version));
    EXPECT_EQ(IdsOf(*static_cast<YrObj*>(Factories().FindEntity(2, 77)->Create())),
              std::make_tuple(2u, 77u, 3))
        << "another type's, made between";
  }
}

TEST_F(Factory, ReportsADefaultThatCannotBeAddedForEveryNewEntity) {
  YrPropertyBuilder own(kListed.module, kListed.type);
  own.AddField(1, Data{"clash", 5});  // The kind's name field.
  own.Buid();
  // Reusing defaults must not swallow the error: three entities give three alerts, and the name
  // survives.
  for (int i = 0; i < 3; ++i) {
    EXPECT_THAT(FreeEntity()->GetData()->ReadName(), Pointee("widget\0"s));
  }
  EXPECT_EQ(Alerts(), DbErrors(3));
}

TEST_F(Factory, NamesAnObjectAfterItsKindUnlessItsTypeHasAName) {
  // No type is set, so this registers type 0 of module 9.
  YrRegisterHelper unnamed;
  unnamed.SetModule(9);
  unnamed.Register();
  EXPECT_THAT(FreeEntity({9, 0})->GetData()->ReadName(), Pointee("cae entity\0"s));
  EXPECT_THAT(FreeRoot()->GetData()->ReadName(), Pointee("cae root\0"s));
  EXPECT_THAT(FreeTask()->GetData()->ReadName(), Pointee("cae task\0"s));
  EXPECT_EQ(FreeEntity({1, 11}), nullptr) << "built in, but no module has registered it";
  // The refused entity leaves nothing in the store.
  EXPECT_EQ(YrObjectStore::GetInstance().Size(), 3u);
}

TEST_F(Factory, MakesEmptyObjectsForTheHostAndDeletesOnlyItsOwn) {
  for (const std::uint32_t key : {1, 2, 30}) {
    YrDbBaseFac* factory = YrDbBaseFacGet(2, key);
    auto* object = dynamic_cast<YrObj*>(factory->Create());
    EXPECT_EQ(IdsOf(*object), std::make_tuple(0u, key, 0));
    EXPECT_EQ(object->GetData(), nullptr);

    // Lives on the stack and was not made by the factory, so Delete has to leave it alone.
    YrObjEntity foreign;
    factory->Delete(&foreign);
    EXPECT_EQ(YrObjectStore::GetInstance().Size(), 1u);
    factory->Delete(object);
    EXPECT_EQ(YrObjectStore::GetInstance().Size(), 0u);
  }
}

}  // namespace
}  // namespace TALVOR::KIVAN::DB::detail
