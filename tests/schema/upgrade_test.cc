#include "schema/upgrade.h"

#include <algorithm>
#include <map>

#include "schema/schema_registry.h"
#include "support/fields.h"
#include "support/library_test.h"
#include "support/read_block.h"
#include "yrdb/alter_helper.h"
#include "yrdb/property_builder.h"
#include "yrdb/register_helper.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

// Whether a block of that class passes for a root.
template <typename Data, typename = void>
constexpr bool kUpgradesAsRoot = false;
template <typename Data>
constexpr bool
    kUpgradesAsRoot<Data, std::void_t<decltype(UpgradeRootData(std::declval<Data&>()))>> = true;
static_assert(kUpgradesAsRoot<YrRootData>);
static_assert(!kUpgradesAsRoot<YrTaskData>);

using IntFields = std::map<std::uint32_t, int>;

struct Migration {
  short from_version;
  short to_version;
  std::uint32_t old_field;
  std::uint32_t new_field;
};

// Entities of module 1 stored in a part, and the types registered when they are read.
class EntityUpgrade : public LibraryTest {
 protected:
  static void Register(std::uint32_t type, int version, const IntFields& fields) {
    YrRegisterHelper helper;
    Describe(helper, type, version, fields);
    ASSERT_TRUE(helper.Register());
  }
  static void Revise(std::uint32_t type, int version, const IntFields& fields) {
    YrReviserHelper helper;
    Describe(helper, type, version, fields);
    ASSERT_TRUE(helper.Revise());
  }
  static void Alter(std::uint32_t type, const std::vector<Migration>& migrations) {
    YrAlterHelper helper;
    helper.SetModule(1);
    helper.SetType(type);
    for (const Migration& m : migrations) {
      helper.AddMigrateField(m.from_version, m.to_version, m.old_field, m.new_field);
    }
    ASSERT_TRUE(helper.Alter());
  }
  // Properties of every entity (type 0) or of one type.
  static void Properties(std::uint32_t type, const IntFields& properties) {
    YrPropertyBuilder builder(type ? 1 : 0, type ? type : 3);
    for (const auto& [id, value] : properties) builder.AddField(id, value);
    ASSERT_EQ(builder.Buid(), 0);
  }

  // An entity read from a record of that version, with these external fields.
  static std::unique_ptr<YrEntityData> Stored(std::uint32_t type, int version,
                                              const IntFields& fields) {
    auto data = ReadBlock<YrEntityData>(1, type, static_cast<std::uint16_t>(version));
    for (const auto& [id, value] : fields) PutRead<int>(*data, true, id, value);
    return data;
  }

  // "id=value" of the external fields below 100, or of the internal ones, where there are any.
  static Texts Fields(const YrObjData& data, bool external = true) {
    Texts shown;
    for (std::uint32_t id = 1; id < 100; ++id) {
      const std::string field = Show(data.SelectStore(external), id);
      if (field != "-") shown.push_back(std::to_string(id) + "=" + field);
    }
    return shown;
  }

 private:
  static void Describe(YrTypeDescription& helper, std::uint32_t type, int version,
                       const IntFields& fields) {
    helper.SetModule(1);
    helper.SetType(type);
    helper.SetVersion(static_cast<unsigned short>(version));
    for (const auto& [id, value] : fields) helper.AddField(id, value);
  }
};

TEST_F(EntityUpgrade, RaisesAnOlderEntityAndAddsTheFieldsItLacks) {
  Register(10, 2, {{1, 10}, {2, 20}});
  Revise(10, 4, {{5, 50}});
  const auto data = Stored(10, 2, {{1, 11}, {2, 22}});

  EXPECT_EQ(UpgradeEntityData(*data), 0);
  EXPECT_EQ(data->Header().Version(), 4);
  EXPECT_EQ(data->Header().LastVersion(), 2);
  EXPECT_THAT(Fields(*data), ElementsAre("1=11", "2=22", "5=50"));
}

TEST_F(EntityUpgrade, AddsOnlyPropertiesToAnEntityThatIsNotOlder) {
  Register(10, 4, {{1, 10}, {5, 50}});
  Properties(0, {{30, 3}, {32, 2}});
  Properties(10, {{31, 4}, {32, 1}});
  for (const int version : {4, 5, 0x8000}) {
    SCOPED_TRACE(version);
    const auto data = Stored(10, version, {{1, 11}});
    PutRead<int>(*data, false, 30, 99);

    EXPECT_EQ(UpgradeEntityData(*data), 0);
    EXPECT_EQ(data->Header().Version(), version);
    EXPECT_THAT(Fields(*data), ElementsAre("1=11"));
    EXPECT_THAT(Fields(*data, false), ElementsAre("30=99", "31=4", "32=2"));
  }
}

// A property counts as present in either shape, and each one lacking is added wherever it falls
// among those present.
TEST_F(EntityUpgrade, AddsEachPropertyThatIsLackingAmongThosePresent) {
  Register(10, 4, {{1, 10}});
  Properties(0, {{29, 1}, {30, 3}, {31, 4}, {32, 2}, {34, 6}});
  const std::vector<std::vector<std::uint32_t>> present = {
      {29, 30, 31, 32, 34}, {30, 31, 32, 34}, {29, 30, 31, 32}, {29, 31, 34}, {}, {28, 33, 35}};
  for (const auto& ids : present) {
    SCOPED_TRACE(::testing::PrintToString(ids));
    const auto data = Stored(10, 4, {});
    for (const std::uint32_t id : ids) {
      // Odd ids as groups, even ones as single values.
      data->GetChangeState().SetEnabled(false);
      if (id % 2) {
        data->SelectStore(false).AddGroupField<int>(id, 90);
      } else {
        data->SelectStore(false).AddField<int>(id, 90);
      }
      data->GetChangeState().Enable();
    }

    EXPECT_EQ(UpgradeEntityData(*data), 0);
    const std::map<std::uint32_t, std::string> defaults = {
        {29, "1"}, {30, "3"}, {31, "4"}, {32, "2"}, {34, "6"}};
    Texts expected;
    for (std::uint32_t id = 28; id < 36; ++id) {
      const bool held = std::find(ids.begin(), ids.end(), id) != ids.end();
      if (held) expected.push_back(std::to_string(id) + (id % 2 ? "=[90]" : "=90"));
      if (!held && defaults.count(id)) expected.push_back(std::to_string(id) + "=" + defaults.at(id));
    }
    EXPECT_EQ(Fields(*data, false), expected);
  }
}

// What is registered after one entity is read reaches the next one read.
TEST_F(EntityUpgrade, AddsWhatWasRegisteredSinceTheEntityReadBefore) {
  Register(10, 4, {{1, 10}});
  Properties(0, {{30, 3}});
  const auto first = Stored(10, 4, {});
  ASSERT_EQ(UpgradeEntityData(*first), 0);
  Properties(0, {{33, 5}});
  Properties(10, {{31, 4}});
  Revise(10, 5, {{2, 20}});
  const auto second = Stored(10, 4, {});

  EXPECT_EQ(UpgradeEntityData(*second), 0);
  EXPECT_THAT(Fields(*first, false), ElementsAre("30=3"));
  EXPECT_THAT(Fields(*second), ElementsAre("1=10", "2=20"));
  EXPECT_THAT(Fields(*second, false), ElementsAre("30=3", "31=4", "33=5"));
}

// Entities of two types read in turn each get what their own type registers, and a migration
// filed between two reads runs for the second.
TEST_F(EntityUpgrade, TakesEachEntityByItsOwnTypeWhateverWasReadBefore) {
  Register(10, 2, {{1, 10}});
  Register(11, 3, {{1, 11}, {2, 22}});
  Properties(10, {{31, 4}});
  Properties(11, {{32, 5}});
  const std::uint32_t types[] = {10, 11, 10, 12, 11};
  for (const std::uint32_t type : types) {
    SCOPED_TRACE(type);
    const auto data = Stored(type, 1, {});
    EXPECT_EQ(UpgradeEntityData(*data), 0);
    if (type == 10) {
      EXPECT_EQ(data->Header().Version(), 2);
      EXPECT_THAT(Fields(*data), ElementsAre("1=10"));
      EXPECT_THAT(Fields(*data, false), ElementsAre("31=4"));
    } else if (type == 11) {
      EXPECT_EQ(data->Header().Version(), 3);
      EXPECT_THAT(Fields(*data), ElementsAre("1=11", "2=22"));
      EXPECT_THAT(Fields(*data, false), ElementsAre("32=5"));
    } else {
      EXPECT_EQ(data->Header().Version(), 1);
      EXPECT_THAT(Fields(*data, false), IsEmpty());
    }
  }

  Alter(10, {{1, 3, 1, 3}});
  Revise(10, 3, {{3, 0}});
  const auto data = Stored(10, 1, {{1, 7}});
  EXPECT_EQ(UpgradeEntityData(*data), 0);
  EXPECT_THAT(Fields(*data), ElementsAre("1=7", "3=7"));
}

TEST_F(EntityUpgrade, LeavesAnEntityOfAnUnregisteredTypeAsItWasRead) {
  Register(10, 4, {{5, 50}});
  Properties(0, {{30, 3}});
  Alter(11, {{1, 4, 1, 5}});
  const auto data = Stored(11, 1, {{1, 11}});

  EXPECT_EQ(UpgradeEntityData(*data), 0);
  EXPECT_EQ(data->Header().Version(), 1);
  EXPECT_THAT(Fields(*data), ElementsAre("1=11"));
  EXPECT_THAT(Fields(*data, false), IsEmpty());
}

// Field 5 was a short and is now the double field 9, with the default 0.5.
TEST_F(EntityUpgrade, MigratesAStoredVersionInRangeToATypeRegisteredHighEnough) {
  const struct {
    Migration migration;
    int registered;
    int stored;
    const char* field9;
  } cases[] = {
      {{1, 3, 5, 9}, 3, 1, "-3"},  {{1, 3, 5, 9}, 3, 2, "-3"},   {{1, 3, 5, 9}, 3, 3, "-"},
      {{1, 3, 5, 9}, 2, 1, "0.5"}, {{1, 3, 5, 9}, 4, 2, "-3"},   {{1, 3, 5, 9}, 4, 3, "0.5"},
      {{1, 3, 5, 9}, 3, 0, "0.5"}, {{-1, 3, 5, 9}, 3, 1, "0.5"}, {{0, -1, 5, 9}, 3, 1, "0.5"},
  };
  std::uint32_t type = 100;
  for (const auto& c : cases) {
    SCOPED_TRACE(++type);
    YrRegisterHelper helper;
    helper.SetModule(1);
    helper.SetType(type);
    helper.SetVersion(static_cast<unsigned short>(c.registered));
    helper.AddField(9, 0.5);
    ASSERT_TRUE(helper.Register());
    Alter(type, {c.migration});
    const auto data = Stored(type, c.stored, {});
    PutRead<short>(*data, true, 5, -3);

    EXPECT_EQ(UpgradeEntityData(*data), 0);
    EXPECT_EQ(Show(data->SelectStore(true), 9), c.field9);
    EXPECT_EQ(Show(data->SelectStore(true), 5), "-3");
  }
}

TEST_F(EntityUpgrade, TestsEveryMigrationAgainstTheStoredVersionInFromVersionOrder) {
  Register(10, 3, {{6, 60}, {7, 70}, {8, 80}, {9, 90}});
  Alter(10, {{2, 3, 8, 9}, {2, 3, 6, 7}, {1, 2, 5, 6}, {1, 3, 5, 9}});
  const struct {
    int stored;
    Texts fields;
  } cases[] = {
      {1, {"5=55", "6=55", "7=70", "8=80", "9=55"}},
      {2, {"5=55", "6=60", "7=60", "8=88", "9=88"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    const auto data = Stored(10, c.stored, {{5, 55}});
    if (c.stored == 2) PutRead<int>(*data, true, 8, 88);
    EXPECT_EQ(UpgradeEntityData(*data), 0);
    EXPECT_EQ(Fields(*data), c.fields);
  }
}

TEST_F(EntityUpgrade, RunsOnlyTheFirstMigrationsFiledForAType) {
  Register(10, 3, {{9, 90}});
  Register(11, 3, {{9, 90}});
  Alter(10, {});
  Alter(10, {{1, 3, 5, 9}});
  Alter(11, {{1, 3, 5, 9}});
  Alter(11, {{1, 3, 6, 9}});
  for (const std::uint32_t type : {10, 11}) {
    const auto data = Stored(type, 1, {{5, 55}, {6, 66}});
    EXPECT_EQ(UpgradeEntityData(*data), 0);
    EXPECT_EQ(Show(data->SelectStore(true), 9), type == 10 ? "90" : "55") << type;
  }
}

TEST_F(EntityUpgrade, StopsAtTheFirstDefaultThatCannotBeApplied) {
  Register(10, 2, {{1, 10}, {2, 20}, {9, 90}});
  Alter(10, {{1, 2, 1, 9}});
  Properties(10, {{31, 4}});
  YrFieldDef broken(YR_LABEL_SINGLE, YR_TYPE_INT);
  broken.label = YrLabel{3};
  YrSchemaRegistry::GetInstance().SetEntityKindProperties({30}, {broken});
  const auto data = Stored(10, 1, {{1, 11}});

  EXPECT_EQ(UpgradeEntityData(*data), -1);
  EXPECT_EQ(data->Header().Version(), 2);
  EXPECT_THAT(Fields(*data), ElementsAre("1=11", "2=20", "9=90"));
  EXPECT_THAT(Fields(*data, false), IsEmpty());
}

TEST_F(EntityUpgrade, KeepsTheStoredVersionWhenARegisteredFieldCannotBeAdded) {
  YrFieldDef broken(YR_LABEL_SINGLE, YR_TYPE_INT);
  broken.type = YrType{14};
  YrRegisterHelperPimpl body;
  body.module = 1;
  body.type = 10;
  body.version = 2;
  body.PutField(1, YrFieldDef(YR_LABEL_SINGLE, 10));
  body.PutField(2, broken);
  body.PutField(3, YrFieldDef(YR_LABEL_SINGLE, 30));
  YrSchemaRegistry::GetInstance().AddEntity(body);
  const auto data = Stored(10, 1, {});

  EXPECT_EQ(UpgradeEntityData(*data), -1);
  EXPECT_EQ(data->Header().Version(), 1);
  EXPECT_THAT(Fields(*data), ElementsAre("1=10"));
}

// Otherwise the upgrade would open the change set, and the user's first change would not tell the
// host, which then could neither undo it nor know that the part has changed.
TEST_F(EntityUpgrade, LeavesTrackingOnAndTheChangeRecordEmpty) {
  Register(10, 2, {{1, 10}, {9, 90}});
  Properties(0, {{30, 3}});
  Alter(10, {{1, 2, 1, 9}});
  const auto data = Stored(10, 1, {{1, 11}});

  EXPECT_EQ(UpgradeEntityData(*data), 0);
  EXPECT_THAT(Fields(*data), ElementsAre("1=11", "9=11"));
  EXPECT_TRUE(data->GetChangeState().IsEnabled());
  EXPECT_FALSE(data->GetChangeState().HasChanges());
  EXPECT_THAT(Alerts(), IsEmpty());
}

using KindUpgrade = EntityUpgrade;

TEST_F(KindUpgrade, GivesTheRootAndATaskThePropertiesOfTheirOwnKind) {
  YrPropertyBuilder root(0, 1);
  root.AddField(1, "root");
  root.AddField(50, 5);
  ASSERT_EQ(root.Buid(), 0);
  YrPropertyBuilder task(0, 2);
  task.AddField(1, "task");
  task.AddField(51, 6);
  ASSERT_EQ(task.Buid(), 0);
  Properties(0, {{52, 7}});
  Register(10, 4, {{5, 50}});

  const auto root_data = ReadBlock<YrRootData>(0, 1, 1);
  const auto task_data = ReadBlock<YrTaskData>(0, 2, 1);
  for (YrObjData* data : std::initializer_list<YrObjData*>{root_data.get(), task_data.get()}) {
    PutRead<Data>(*data, false, 1, "stored");
  }
  EXPECT_EQ(UpgradeRootData(*root_data), 0);
  EXPECT_EQ(UpgradeTaskData(*task_data), 0);

  EXPECT_THAT(Fields(*root_data, false), ElementsAre("1=stored", "50=5"));
  EXPECT_THAT(Fields(*task_data, false), ElementsAre("1=stored", "51=6"));
  EXPECT_THAT(Fields(*root_data), IsEmpty());
  EXPECT_FALSE(root_data->GetChangeState().HasChanges());
  EXPECT_EQ(task_data->Header().Version(), 1);
}

TEST_F(KindUpgrade, FailsForAPropertyThatCannotBeApplied) {
  YrFieldDef broken(YR_LABEL_SINGLE, YR_TYPE_INT);
  broken.type = YrType{14};
  YrSchemaRegistry::GetInstance().SetRootKindProperties({30}, {broken});
  YrSchemaRegistry::GetInstance().SetTaskKindProperties({30}, {broken});
  EXPECT_EQ(UpgradeRootData(*ReadBlock<YrRootData>(0, 1, 1)), -1);
  EXPECT_EQ(UpgradeTaskData(*ReadBlock<YrTaskData>(0, 2, 1)), -1);
}

}  // namespace
}  // namespace TALVOR::KIVAN::DB::detail
