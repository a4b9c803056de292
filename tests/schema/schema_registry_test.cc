#include "schema/schema_registry.h"

#include "support/schema.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

using ::testing::FieldsAre;

class SchemaRegistry : public LibraryTest {
 protected:
  const YrEntityDef* Add(std::uint32_t module, std::uint32_t type, const std::string& text) {
    YrRegisterHelperPimpl body;
    body.module = module;
    body.type = type;
    body.name = text;
    body.ids = {1};
    body.defs = {
        YrFieldDef(YR_LABEL_SINGLE, Data{text.data(), static_cast<unsigned>(text.size())})};
    return registry_.AddEntity(body);
  }

  YrSchemaRegistry& registry_ = YrSchemaRegistry::GetInstance();
};

TEST_F(SchemaRegistry, ListsTypesByModuleThenTypeAndNeverMovesThem) {
  const YrEntityDef* first = Add(0x80000000, 1, "first");
  const std::string* name = first->name;
  const Applied early(&YrSchemaRegistry::CollectFields, first);
  for (std::uint32_t type = 500; type > 0; --type) Add(1, type, "filler");

  const std::vector<const YrEntityDef*> listed = registry_.ListEntities();
  ASSERT_EQ(listed.size(), 501u);
  EXPECT_EQ(listed.front()->type, 1u);
  EXPECT_EQ(listed.back(), first);
  EXPECT_EQ(*name, "first");
  EXPECT_EQ(*early.descs[0]->value.Load<const YrBytes*>(), "first");
  EXPECT_EQ(registry_.FindEntity(1, 0x80000000), nullptr);
}

TEST_F(SchemaRegistry, KeepsTheFirstMigrationsOfATypeSortedBySignedVersion) {
  const YrAlterDef* first =
      registry_.AddAlter({1, 10, true, {{2, 3, 6, 7}, {0x8000, 1, 0, 0}, {1, 2, 5, 6}}});
  EXPECT_NE(registry_.AddAlter({1, 10, false, {}}), first);

  EXPECT_EQ(registry_.FindAlter(1, 10), first);
  EXPECT_EQ(registry_.FindAlter(1, 11), nullptr);
  EXPECT_THAT(registry_.ListAlters(), ElementsAre(first));
  EXPECT_THAT(first->migrations, ElementsAre(FieldsAre(0x8000, 1, 0, 0), FieldsAre(1, 2, 5, 6),
                                             FieldsAre(2, 3, 6, 7)));
}

}  // namespace
}  // namespace TALVOR::KIVAN::DB::detail
