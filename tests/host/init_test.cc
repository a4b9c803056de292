/*
 * Tests starting and stopping the library: which factories the host has logged, which kinds and
 * quote types are installed, and what remains after Exit or unload. Init installs the properties
 * of the kinds, then logs the factories, and adds the quote types only when the logging went
 * through. The registries and the host's log are process-wide, so the tests call Init and Exit
 * repeatedly and check that nothing stale survives and nothing registered earlier is lost. The
 * last test posts the revision command and checks that it gives back what it took.
 */
#include "yrdb/init.h"

#include <algorithm>

#include "host/known_types.h"
#include "host/object_store.h"
#include "host/orra/application.h"
#include "support/part_test.h"
#include "support/schema.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

using ::testing::Contains;
using StartUp = LibraryTest;

// Returns whether the registration was accepted; a type that the library reserves for itself is
// refused.
bool RegisterType(unsigned module, unsigned type, unsigned short version = 0) {
  YrRegisterHelper helper;
  helper.SetModule(module);
  helper.SetType(type);
  helper.SetVersion(version);
  return helper.Register();
}

// Spelled out type by type, apart from the library's table: part files depend on this list.
std::vector<std::int64_t> BuiltInKeys() {
  // Module 7 stands last on purpose of the order check in KnownTypes. Gaps such as type 55 of
  // module 0 count as well, since a type not listed here must be unknown.
  const std::pair<int, std::vector<int>> modules[] = {
      {0, {31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48,
           49, 50, 51, 52, 53, 54, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66}},
      {1, {1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  12,  13,  14,  15,
           18,  19,  20,  200, 201, 202, 203, 204, 205, 206, 209, 210, 211, 212, 213,
           300, 301, 302, 303, 304, 305, 306, 307, 400, 401, 402, 403, 404}},
      {3, {1}},
      {4, {2, 3, 4, 5, 6, 7, 8, 10, 11, 12}},
      {5, {4,  5,  6,  7,  8,  11, 12, 13, 14, 15, 16, 17, 18,
           19, 21, 22, 23, 24, 25, 26, 27, 28, 29, 31, 32, 33}},
      {6, {1, 2, 3, 4, 5, 6}},
      {8, {2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 15, 16, 17,
           18, 19, 20, 21, 22, 23, 25, 26, 27, 28, 30, 31, 32, 35}},
      {7, {0}},
  };
  std::vector<std::int64_t> keys;
  for (const auto& [module, types] : modules) {
    // The shift binds tighter than the bar, so the module fills the upper half: module 1, type 10
    // gives 4294967296 + 10 = 4294967306.
    for (int type : types) keys.push_back(std::int64_t{module} << 32 | type);
  }
  return keys;
}

TEST(KnownTypes, AreTheBuiltInListInItsOrder) {
  // The 99 is there to be discarded: a call that appended to the vector would shift every key.
  std::vector<int> modules = {99}, types;
  GetKnownTypes(modules, types);
  std::vector<std::int64_t> keys;
  for (std::size_t i = 0; i < modules.size(); ++i) keys.push_back(TypeKey(modules[i], types.at(i)));
  EXPECT_EQ(keys, BuiltInKeys());

  // Tries all 10,000 pairs, so a type known by mistake shows up as well as a missing one.
  // Comparing with exactly 1 also catches a key listed twice.
  for (std::uint32_t module = 0; module < 10; ++module) {
    for (std::uint32_t type = 0; type < 1000; ++type) {
      ASSERT_EQ(IsKnownType(module, type),
                std::count(keys.begin(), keys.end(), TypeKey(module, type)) == 1);
    }
  }
}

TEST_F(StartUp, LogsExactlyTheBuiltInFactoriesUntilExit) {
  std::vector<std::int64_t> expected = BuiltInKeys();
  // The root, the task and the entity without a listed type, all in module 0. With the 151
  // built-in types they make 154.
  expected.insert(expected.end(), {1, 2, 30});
  // The log is compared in ascending order of keys, not in the table's order.
  std::sort(expected.begin(), expected.end());
  ASSERT_EQ(expected.size(), 154u);

  // Exit must also succeed when Init has not run.
  EXPECT_EQ(YrDbBaseExit(), 0);
  // The second round shows that Init builds everything again after an Exit.
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(YrDbBaseInit(), 0);
    EXPECT_EQ(simhost::LoggedClassKeys(2), expected);
    // The registry holds three factories more than the host has logged.
    EXPECT_EQ(YrFactoryRegistry::GetInstance().ListAll().size(), 157u);
    // Looked up before Exit too, so that an answer remembered from here would be noticed below.
    ASSERT_NE(YrFactoryRegistry::Lookup(kBaseModule, kRootType), nullptr);

    EXPECT_EQ(YrDbBaseExit(), 0);
    EXPECT_THAT(simhost::LoggedClassKeys(2), IsEmpty());
    EXPECT_THAT(YrFactoryRegistry::GetInstance().ListAll(), IsEmpty());
    EXPECT_EQ(YrFactoryRegistry::Lookup(kBaseModule, kRootType), nullptr) << "found before Exit";
  }
}

TEST_F(StartUp, KeepsAndLogsTheFactoriesOfEarlierRegistrations) {
  // Type 10 of module 1 is also built in: Init has to keep this factory with its version 3 rather
  // than replace it.
  ASSERT_TRUE(RegisterType(2, 1) && RegisterType(1, 10, 3));
  // Keys 1 and 2 of module 0 belong to the root and the task, which are no entities.
  EXPECT_FALSE(RegisterType(0, 1) || RegisterType(0, 2));
  ASSERT_EQ(YrDbBaseInit(), 0);

  const YrFactoryRegistry& factories = YrFactoryRegistry::GetInstance();
  EXPECT_THAT(simhost::LoggedClassKeys(2), Contains(TypeKey(2, 1)));
  EXPECT_EQ(factories.FindEntity(1, 10)->GetVersion(), 3);
  EXPECT_TRUE(factories.RootFactory() && factories.TaskFactory() && !factories.FindEntity(0, 1));

  const YrFactory* root = factories.RootFactory();
  // A second Init without an Exit succeeds and keeps the same factories.
  EXPECT_EQ(YrDbBaseInit(), 0);
  // The 2 is the library's family at the host, not a module, so this finds the root's factory and
  // not that of type 1 in module 2 registered above.
  EXPECT_EQ(YrDbBaseFacGet(2, 1), root);
}

TEST_F(StartUp, StopsAtTheFactoryThatTheHostRefuses) {
  // The tenth logging call fails, which leaves nine factories logged.
  simhost::FailCall(Call::kFactoryLog, 10);
  EXPECT_EQ(YrDbBaseInit(), -1);
  EXPECT_EQ(simhost::LoggedClassKeys(2).size(), 9u);
  EXPECT_THAT(YrSchemaRegistry::GetInstance().ListEntities(), IsEmpty()) << "no quote types";
  // The kinds are installed before the first factory is logged, so they are there despite the
  // failure.
  EXPECT_EQ(Applied(&YrSchemaRegistry::ListRootKindProperties).ids.size(), 3u);
  EXPECT_THAT(Alerts(), IsEmpty());
}

// "id:kind code=value" for each field.
Texts Typed(const Applied& defaults) {
  Texts shown;
  for (std::uint32_t id : defaults.ids) {
    shown.push_back(std::to_string(id) + ":" + std::to_string(defaults.store.FieldType(id)) + "=" +
                    Show(defaults.store, id));
  }
  return shown;
}

TEST_F(StartUp, InstallsTheKindsAndTheQuoteTypes) {
  ASSERT_EQ(YrDbBaseInit(), 0);
  EXPECT_THAT(Typed(Applied(&YrSchemaRegistry::ListEntityKindProperties)),
              ElementsAre("1:13=cae entity\0"s, "2:7=0", "3:7=57", "4:7=0", "6:12=[]"));
  // The two large numbers are the highest values of 32 and 64 unsigned bits, which is what -1
  // becomes in those types.
  EXPECT_THAT(Typed(Applied(&YrSchemaRegistry::ListTaskKindProperties)),
              ElementsAre("1:13=cae task\0"s, "7:3=-1", "11:7=4294967295", "12:3=-1",
                          "13:8=18446744073709551615"));
  EXPECT_THAT(Typed(Applied(&YrSchemaRegistry::ListRootKindProperties)),
              ElementsAre("1:13=cae root\0"s, "5:3=-1", "10:13="));

  const struct {
    std::uint32_t type, flags;
    Texts fields;
  } quotes[] = {{4, 0x3C, {"0:3=-1"}}, {5, 0x3C, {"0:3=-1", "1:12=-1"}}, {6, 0x3A, {"0:3=-1"}}};
  for (const auto& quote : quotes) {
    const YrEntityDef* def = YrSchemaRegistry::GetInstance().FindEntity(0, quote.type);
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(std::make_tuple(def->flags, +def->version, *def->name),
              std::make_tuple(quote.flags, 0, "self"s));
    // Collects the fields of the definition alone; those of the entity kind are not among them.
    EXPECT_EQ(Typed(Applied(&YrSchemaRegistry::CollectFields, def)), quote.fields);
  }
}

using ShutDown = PartTest;

TEST_F(ShutDown, LeavesTheObjectsUntilUnloadAndThenLeavesTheHostNothingDangling) {
  const int index = StoredEntity()->GetIdx();
  FreeTask();
  YrDbBaseExit();
  EXPECT_EQ(YrObjectStore::GetInstance().Size(), 2u);
  EXPECT_TRUE(GetEntityObj(index, nullptr));

  // Exit has already emptied the host's log, so Init fills it again to give the unload something
  // to withdraw.
  YrDbBaseInit();
  DestroyProcessWideObjects();
  EXPECT_FALSE(GetEntityObj(index, nullptr));
  EXPECT_THAT(simhost::LoggedClassKeys(2), IsEmpty());
}

using RevisionCommand = PartTest;

TEST_F(RevisionCommand, ListsTheTasksAndLeavesEverythingAsItWas) {
  const auto run = [] {
    YrCmdPost("~YrDbRevision", 1);
    return simhost::RunPostedCommands();
  };
  EXPECT_EQ(run(), 1) << "without a root";

  YrObjRoot* root = StoredRoot();
  root->GetData()->AddObject(StoredTask()->GetIdx());
  YrDbRootPart::SetRootCAEIdx(root->GetIdx());
  // Makes the command's reading of a group fail. It should report one error and still release the
  // root and leave bin 0 active.
  simhost::FailCall(Call::kGroupRead);
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(Alerts(), DbErrors(1));
  EXPECT_EQ(root->GetData()->GetChangeState().UseCount(), 0);
  EXPECT_EQ(simhost::ActiveBin(), 0);
}

}  // namespace
}  // namespace TALVOR::KIVAN::DB::detail
