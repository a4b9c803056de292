#include "yrdb/property_builder.h"

#include "support/schema.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

static_assert(kAddsGroupField<YrPropertyBuilder, bool>);
static_assert(!kAddsGroupField<YrPropertyBuilder, const char (&)[2]>);
static_assert(!kAddsField<YrPropertyBuilder, int*>);

using PropertyBuilder = LibraryTest;

Texts EntityKind() { return Applied(&YrSchemaRegistry::ListEntityKindProperties).Shown(); }

TEST_F(PropertyBuilder, RoutesToTheThreeKindsAndToRegisteredTypesOnly) {
  const auto build = [](unsigned module, unsigned type) {
    YrPropertyBuilder builder(module, type);
    builder.AddField(type, module);
    EXPECT_EQ(builder.Buid(), 0);
  };
  YrSchemaRegistry& registry = YrSchemaRegistry::GetInstance();
  YrRegisterHelperPimpl body;
  body.module = 7;
  body.type = 3;
  for (unsigned type : {1, 2, 3}) build(0, type);
  build(7, 3);
  const YrEntityDef* def = registry.AddEntity(body);

  EXPECT_THAT(Applied(&YrSchemaRegistry::ListRootKindProperties).Shown(), ElementsAre("1=0"));
  EXPECT_THAT(Applied(&YrSchemaRegistry::ListTaskKindProperties).Shown(), ElementsAre("2=0"));
  EXPECT_THAT(EntityKind(), ElementsAre("3=0"));
  EXPECT_THAT(Applied(&YrSchemaRegistry::CollectProperties, def).Shown(), IsEmpty());
  build(7, 3);
  EXPECT_THAT(Applied(&YrSchemaRegistry::CollectProperties, def).Shown(), ElementsAre("3=7"));
  EXPECT_THAT(Applied(&YrSchemaRegistry::CollectFields, def).Shown(), IsEmpty());
}

TEST_F(PropertyBuilder, TakesTheLastDefinitionButNeverChangesAnInstalledOne) {
  YrPropertyBuilder builder(0, 3);
  builder.AddField(2, 5u);
  builder.AddField(2, 9u);
  EXPECT_EQ(builder.AddField(2, YrType{14}), -1);
  EXPECT_EQ(builder.AddGroupField(3, YR_TYPE_NONE), -1);
  builder.Buid();
  builder.AddField(2, 1u);
  builder.AddGroupField(14, 1.5);
  builder.Buid();
  EXPECT_THAT(EntityKind(), ElementsAre("2=9", "14=[]"));
}

TEST_F(PropertyBuilder, StoresEveryFormOfTextAsExactlyItsBytes) {
  char buffer[] = "mutable";
  YrPropertyBuilder builder(0, 3);
  builder.AddField(1, "literal");
  builder.AddField(2, buffer);
  builder.AddField(3, "a\0b"s);
  builder.AddField(4, std::vector<char>{'v', '\0'});
  builder.AddField(5, Data{nullptr, 5});
  builder.AddField(6, static_cast<const char*>(nullptr));
  builder.Buid();
  EXPECT_THAT(EntityKind(), ElementsAre("1=literal", "2=mutable", "3=a\0b"s, "4=v\0"s, "5=", "6="));
}

TEST_F(PropertyBuilder, CopiesDeeplyWithItsTarget) {
  YrPropertyBuilder assigned(0, 1);
  assigned.AddField(9, 9);
  {
    YrPropertyBuilder original(0, 3);
    original.AddField(1, "text");
    YrPropertyBuilder copy(original);
    copy.AddField(2, 2);
    assigned = original;
    original.AddField(1, "changed");
  }
  assigned.Buid();
  EXPECT_THAT(EntityKind(), ElementsAre("1=text"));
}

}  // namespace
}  // namespace TALVOR::KIVAN::DB::detail
