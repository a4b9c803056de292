#include "support/access_test.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

class SystemAccess : public AccessTest {
 protected:
  static std::string Tests(const Access& access) {
    const std::pair<bool, const char*> answers[] = {
        {access.IsCopyable(), " copyable"},
        {access.IsReferable(), " referable"},
        {access.IsGlobalReferable(), " global"},
        {access.IsEnable(), " enable"},
        {access.IsValid(), " valid"},
        {access.IsDispayable(), " displayable"},
        {access.IsAutoReferable(), " auto"},
        {access.IsGlobalAutoReferable(), " global-auto"},
    };
    std::string names;
    for (const auto& [answer, name] : answers) names += answer ? name : "";
    return names.empty() ? names : names.substr(1);
  }

  static std::uint32_t FlagsOf(const YrObjEntity* entity) { return entity->GetData()->ReadFlags(); }
};

TEST_F(SystemAccess, TestsEachFlagBit) {
  YrObjEntity* entity = Target(0x39, 0);
  EXPECT_EQ(Tests(*Open(entity)), "copyable enable valid displayable global-auto");
  entity->GetData()->WriteFlags(0xC6);
  EXPECT_EQ(Tests(*Open(entity)), "referable global auto");
  EXPECT_EQ(Tests(Access(9, 9, 0)), "");
}

TEST_F(SystemAccess, SetsAndClearsOneBitAndKeepsTheOthers) {
  YrObjEntity* entity = Target(0xFF, 0);
  auto access = Open(entity);
  EXPECT_EQ(access->SetDisplayable(false), 0);
  EXPECT_EQ(FlagsOf(entity), 0xDFu);
  EXPECT_EQ(access->SetEnable(false) | access->SetValid(false), 0);
  EXPECT_EQ(FlagsOf(entity), 0xC7u);
  EXPECT_EQ(access->SetValid(true), 0);
  EXPECT_EQ(FlagsOf(entity), 0xD7u);
}

TEST_F(SystemAccess, ChangesTheAutoReferableFlagsOfAnUnsavedEntityOnly) {
  Access unsaved(kListed.module, kListed.type, 0);
  EXPECT_TRUE(unsaved.SetGlobalAutoReferable(false));
  EXPECT_TRUE(unsaved.IsGlobalReferable());
  EXPECT_FALSE(unsaved.IsGlobalAutoReferable());
  EXPECT_TRUE(unsaved.SetGlobalAutoReferable(true) && unsaved.SetAutoReferable(true));
  EXPECT_FALSE(unsaved.IsGlobalReferable());
  EXPECT_TRUE(unsaved.IsGlobalAutoReferable() && unsaved.IsAutoReferable());

  YrObjEntity* stored = Target(kReferable, 0);
  Watcher watcher;
  AddPerceiver(kListed.module, kListed.type, &watcher);
  EXPECT_FALSE(Open(stored)->SetAutoReferable(true));
  EXPECT_EQ(FlagsOf(stored), kReferable);
  EXPECT_EQ(watcher.log.size(), 2u) << "told of the change and of the release";
  EXPECT_EQ(Touches(), 1);
  DelPerceiver(&watcher);

  simhost::FailCall(Call::kTouch);
  EXPECT_FALSE(Open(stored)->SetGlobalAutoReferable(false));
  EXPECT_FALSE(Access(9, 9, 0).SetAutoReferable(true));
  EXPECT_THAT(Alerts(), IsEmpty());
}

TEST_F(SystemAccess, StoresANameWithOneTerminatingNul) {
  const struct Case {
    YrData<char> name;
    std::string stored;
  } cases[] = {
      {{"abc", 3}, "abc\0"s}, {{"abc\0", 4}, "abc\0"s}, {{"", 0}, "\0"s},
      {{nullptr, 3}, "\0"s},  {{"a\0c", 3}, "a\0c\0"s},
  };
  auto access = std::make_unique<Access>(kListed.module, kListed.type, 0);
  YrData<char> name{};
  ASSERT_EQ(access->ReadName(name), 0);
  EXPECT_EQ(std::string(name.data, name.size), "widget\0"s);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored.size());
    EXPECT_EQ(access->WriteName(c.name), 0);
    EXPECT_EQ(access->ReadName(name), 0);
    EXPECT_EQ(std::string(name.data, name.size), c.stored);
  }
  EXPECT_EQ(access->WriteName(name), 0) << "its own stored name";
  EXPECT_EQ(access->ReadName(name), 0);
  EXPECT_EQ(std::string(name.data, name.size), "a\0c\0"s);
}

TEST_F(SystemAccess, ReadsAMissingNameAsNothing) {
  YrObjEntity* entity = StoredEntity();
  YrFieldStore internal = entity->GetData()->SelectStore(false);
  YrFieldMaps empty;
  YrFieldStore replaced(empty, YrSide::kInternal, &entity->GetData()->GetChangeState());
  replaced.DeepCopyTo(internal);
  YrData<char> name{"x", 1};
  EXPECT_EQ(Open(entity)->ReadName(name), -1);
  EXPECT_EQ(name.data, nullptr);
  EXPECT_EQ(name.size, 0u);
  EXPECT_THAT(Alerts(), ElementsAre("error cae db"));
}

TEST_F(SystemAccess, StampsTheHostsTimeAndReadsTheCounts) {
  YrObjEntity* entity = Target(kReferable, kOwned);
  auto access = Open(entity);
  unsigned int time = 99;
  EXPECT_EQ(access->ReadTimestamp(time), 0);
  EXPECT_EQ(time, 0u);
  simhost::SetTime(1234567);
  EXPECT_EQ(access->WriteTimestamp(), 0);
  EXPECT_EQ(access->ReadTimestamp(time), 0);
  EXPECT_EQ(time, 1234567u);
  EXPECT_EQ(access->Refer(), -1);
  entity->GetData()->WriteRefCount(3);
  EXPECT_EQ(access->Refer(), 3);

  Access none(9, 9, 0);
  EXPECT_EQ(none.Refer(), -1);
  EXPECT_EQ(none.ReadTimestamp(time), -1);
  YrData<char> name{};
  EXPECT_EQ(none.ReadName(name), -1);
  EXPECT_THAT(Alerts(), ElementsAre(ErrorLine(-1, "9", "9"), ErrorLine(-1, "9", "9")));
}

TEST_F(SystemAccess, UpdatesTheLastVersionAfterAnUpgrade) {
  YrObjEntity* entity = StoredEntity();
  entity->GetData()->Header().SetVersion(5);
  auto access = Open(entity);
  EXPECT_EQ(access->LastVersion(), 3);
  EXPECT_EQ(access->Version(), 5);
  EXPECT_EQ(access->UpdateLastVersion(), 0);
  EXPECT_EQ(access->LastVersion(), 5);
  EXPECT_EQ(Access(9, 9, 0).LastVersion(), 65535);
}

TEST_F(SystemAccess, TellsASingleHandleFromAGroupOfHandles) {
  auto access = Open(StoredEntity(kHolder));
  EXPECT_TRUE(access->IsHandleField(kLink, true));
  EXPECT_FALSE(access->IsGroupHandleField(kLink, true));
  EXPECT_TRUE(access->IsGroupHandleField(kLinks, true));
  EXPECT_FALSE(access->IsHandleField(kLinks, true));
  EXPECT_FALSE(access->IsHandleField(kLink, false));
  EXPECT_TRUE(access->IsGroupHandleField(6, false)) << "the kind's handle group";
  EXPECT_FALSE(access->IsHandleField(kWeight, true));
}

}  // namespace
}  // namespace TALVOR::KIVAN::DB::detail
