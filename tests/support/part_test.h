// The fixture of the tests that need stored objects: a started library, two entity types, and short
// ways to make objects as the access interface would.

#pragma once

#include "host/factory_registry.h"
#include "host/index_bridge.h"
#include "host/persist.h"
#include "support/fields.h"
#include "support/library_test.h"
#include "yrdb/init.h"
#include "yrdb/register_helper.h"

namespace TALVOR::KIVAN::DB::detail {

struct EntityType {
  std::uint32_t module;
  std::uint32_t type;
};

// Both are registered at version 3 as "widget", referable, with the int field kWeight = 7.
constexpr EntityType kListed = {1, 10};
constexpr EntityType kUnlisted = {2, 77};
constexpr std::uint32_t kWeight = 20;

class PartTest : public LibraryTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(YrDbBaseInit(), 0);
    for (const EntityType& type : {kListed, kUnlisted}) {
      YrRegisterHelper helper;
      helper.SetModule(type.module);
      helper.SetType(type.type);
      helper.SetVersion(3);
      helper.SetName("widget");
      helper.SetReferable(true);
      helper.AddField(kWeight, 7);
      ASSERT_TRUE(helper.Register());
    }
  }

  static YrFactoryRegistry& Factories() { return YrFactoryRegistry::GetInstance(); }

  static YrObjEntity* FreeEntity(EntityType type = kListed) {
    return static_cast<YrObjEntity*>(
        Factories().FindEntity(type.module, type.type)->CreateWithDefaults());
  }
  static YrObjRoot* FreeRoot() {
    return static_cast<YrObjRoot*>(Factories().RootFactory()->CreateWithDefaults());
  }
  static YrObjTask* FreeTask() {
    return static_cast<YrObjTask*>(Factories().TaskFactory()->CreateWithDefaults());
  }

  // Blocks of the part, with tracking started and no change set open.
  static YrObjEntity* StoredEntity(EntityType type = kListed) {
    return Store(FreeEntity(type), SaveEntityObj);
  }
  static YrObjRoot* StoredRoot() { return Store(FreeRoot(), SaveRootObj); }
  static YrObjTask* StoredTask() { return Store(FreeTask(), SaveTaskObj); }

  static std::string Weight(const YrDbBaseObj* entity) {
    return Show(dynamic_cast<const YrObjEntity&>(*entity).GetData()->SelectStore(true), kWeight);
  }

 private:
  template <typename Obj>
  static Obj* Store(Obj* object, bool (*save)(Obj*&, int&)) {
    int index = -1;
    EXPECT_TRUE(save(object, index));
    object->GetData()->GetChangeState().Enable();
    object->GetData()->GetChangeState().Begin();
    return object;
  }
};

}  // namespace TALVOR::KIVAN::DB::detail
