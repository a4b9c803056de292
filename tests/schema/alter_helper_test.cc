#include "yrdb/alter_helper.h"

#include "schema/schema_registry.h"
#include "support/library_test.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

using ::testing::FieldsAre;

static_assert(!std::is_copy_constructible_v<YrAlterHelper>);
static_assert(!std::is_copy_assignable_v<YrAlterHelper>);

class AlterHelper : public LibraryTest {
 protected:
  AlterHelper() {
    helper_.SetModule(1);
    helper_.SetType(10);
  }

  static const YrAlterDef* Filed(std::uint32_t module = 1, std::uint32_t type = 10) {
    return YrSchemaRegistry::GetInstance().FindAlter(module, type);
  }

  YrAlterHelper helper_;
};

TEST_F(AlterHelper, FilesItsMigrationsByFromVersionTakenAsSigned) {
  EXPECT_TRUE(helper_.AddMigrateField(2, 3, 6, 7));
  EXPECT_TRUE(helper_.AddMigrateField(-1, 1, 0x80000000, 4));
  EXPECT_TRUE(helper_.AddMigrateField(1, -2, 5, 6));
  helper_.SetUpgradeRefer();
  EXPECT_TRUE(helper_.Alter());

  ASSERT_NE(Filed(), nullptr);
  EXPECT_TRUE(Filed()->upgrade_refer);
  EXPECT_THAT(Filed()->migrations, ElementsAre(FieldsAre(0xFFFF, 1, 0x80000000, 4),
                                               FieldsAre(1, 0xFFFE, 5, 6), FieldsAre(2, 3, 6, 7)));
}

TEST_F(AlterHelper, KeepsTheFirstMigrationsOfATypeAndItsOwnBody) {
  EXPECT_TRUE(helper_.Alter()) << "no migrations at all";
  EXPECT_TRUE(helper_.AddMigrateField(1, 2, 5, 6));
  EXPECT_TRUE(helper_.Alter());
  YrAlterHelper other;
  other.SetModule(1);
  other.SetType(10);
  other.AddMigrateField(1, 3, 5, 9);
  EXPECT_TRUE(other.Alter());
  EXPECT_THAT(Filed()->migrations, IsEmpty());

  helper_.SetType(11);
  EXPECT_TRUE(helper_.Alter());
  EXPECT_THAT(Filed(1, 11)->migrations, ElementsAre(FieldsAre(1, 2, 5, 6)));
  EXPECT_FALSE(Filed(1, 11)->upgrade_refer);
}

TEST_F(AlterHelper, StartsWithModuleAndTypeZero) {
  EXPECT_TRUE(YrAlterHelper().Alter());
  EXPECT_NE(Filed(0, 0), nullptr);
}

}  // namespace
}  // namespace TALVOR::KIVAN::DB::detail
