#include "yrdb/register_helper.h"

#include <map>

#include "host/factory_registry.h"
#include "support/schema.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

static_assert(!std::is_copy_constructible_v<YrRegisterHelper>);
static_assert(!std::is_copy_assignable_v<YrReviserHelper>);
static_assert(kAddsField<YrRegisterHelper, bool>);
static_assert(!kAddsField<YrRegisterHelper, const char (&)[2]>);
static_assert(!kAddsGroupField<YrReviserHelper, const char (&)[2]>);

// All about the type (1, 10).
class Registration : public LibraryTest {
 protected:
  using IntFields = std::map<unsigned, int>;

  Registration() { Describe(helper_, 0, {}, nullptr); }

  static void Describe(YrTypeDescription& helper, int version, const IntFields& fields,
                       const char* name) {
    helper.SetModule(1);
    helper.SetType(10);
    helper.SetVersion(static_cast<unsigned short>(version));
    if (name) helper.SetName(name);
    for (const auto& [id, value] : fields) helper.AddField(id, value);
  }
  static bool Register(int version, const IntFields& fields, const char* name = nullptr) {
    YrRegisterHelper helper;
    Describe(helper, version, fields, name);
    return helper.Register();
  }
  static bool Revise(int version, const IntFields& fields, const char* name = nullptr) {
    YrReviserHelper helper;
    Describe(helper, version, fields, name);
    return helper.Revise();
  }

  static const YrEntityDef* Def() { return YrSchemaRegistry::GetInstance().FindEntity(1, 10); }
  static Applied Fields() { return Applied(&YrSchemaRegistry::CollectFields, Def()); }
  static int FactoryVersion() { return YrFactoryRegistry::Lookup(1, 10)->GetVersion(); }

  YrRegisterHelper helper_;
};

TEST_F(Registration, GivesEveryKindAndShapeItsDefault) {
  ForEachKind([this](auto kind) {
    using T = typename decltype(kind)::Type;
    EXPECT_TRUE(helper_.AddField(kind.kCode, kind.kCode));
    EXPECT_TRUE(helper_.AddGroupField(100 + kind.kCode, kind.kCode));
    if constexpr (std::is_arithmetic_v<T>) {
      EXPECT_TRUE(helper_.AddField(200 + kind.kCode, Sample<T>()));
      EXPECT_TRUE(helper_.AddGroupField(300 + kind.kCode, Sample<T>()));
    }
  });
  ASSERT_TRUE(helper_.Register());

  const Applied fields = Fields();
  ForEachKind([&](auto kind) {
    using T = typename decltype(kind)::Type;
    YrElement<T> zero{};
    if constexpr (std::is_same_v<T, YrHandle>) zero = -1;
    EXPECT_EQ(ValueOf<T>(fields.store, kind.kCode), zero);
    EXPECT_EQ(GroupOf<T>(fields.store, 100 + kind.kCode), YrContainer<T>());
    if constexpr (std::is_arithmetic_v<T>) {
      EXPECT_EQ(ValueOf<T>(fields.store, 200 + kind.kCode), Sample<T>());
      EXPECT_EQ(GroupOf<T>(fields.store, 300 + kind.kCode), YrContainer<T>());
    }
  });
}

TEST_F(Registration, FollowsTheDefinitionRulesOfOneHelper) {
  const struct {
    bool accepted;
    bool expected;
  } calls[] = {
      {helper_.AddField(3, 1.5f), true},
      {helper_.AddField(1, Data{"a\0b\0", 4}), true},
      {helper_.AddField(2, Data{nullptr, 5}), true},
      {helper_.AddField(4, Data{"old", 3}), true},
      {helper_.AddField(3, 7), true},
      {helper_.AddGroupField(4, 8), true},
      {helper_.AddField(3, YrType{0}), false},
      {helper_.AddField(5, YrType{14}), false},
      {helper_.AddGroupField(5, YrType{255}), false},
  };
  for (const auto& call : calls) EXPECT_EQ(call.accepted, call.expected) << &call - calls;
  helper_.SetReferable(true);
  helper_.SetCopyable(false);

  ASSERT_TRUE(helper_.Register());
  EXPECT_THAT(Fields().Shown(), ElementsAre("1=a\0b\0"s, "2=", "3=7", "4=[]"));
  EXPECT_EQ(Def()->flags, 0x3Au);
  EXPECT_EQ(Def()->name, nullptr);
}

TEST(TypeDescription, KeepsThePlaceOfAnIdThatIsAddedAgain) {
  YrRegisterHelperPimpl body;
  body.PutField(3, YrFieldDef(YR_LABEL_SINGLE, 1.5f));
  body.PutField(1, YrFieldDef(YR_LABEL_SINGLE, true));
  body.PutField(3, YrFieldDef(YR_LABEL_GROUP, YR_TYPE_SHORT));
  ASSERT_THAT(body.ids, ElementsAre(3, 1));
  EXPECT_THAT(static_cast<const YrFieldShape&>(body.defs[0]),
              ::testing::FieldsAre(YR_TYPE_SHORT, YR_LABEL_GROUP, 0, 2, false));
}

TEST_F(Registration, AgainKeepsTheFirstRecordButRaisesTheFactory) {
  EXPECT_TRUE(Register(2, {{5, 50}}, "first"));
  EXPECT_TRUE(Register(4, {{5, 51}, {6, 60}}, "second"));
  EXPECT_TRUE(Register(3, {}));
  EXPECT_EQ(Def()->version, 2);
  EXPECT_EQ(*Def()->name, "first");
  EXPECT_THAT(Fields().Shown(), ElementsAre("5=50"));
  EXPECT_EQ(FactoryVersion(), 4);
}

TEST_F(Registration, FoldsInWaitingRevisionsLowestFirst) {
  EXPECT_FALSE(Revise(0x8000, {{8, 3}, {9, 3}}));
  EXPECT_FALSE(Revise(2, {{6, 0}}));
  EXPECT_FALSE(Revise(2, {{5, 2}, {8, 2}}, "revised"));
  EXPECT_FALSE(Revise(1, {{7, 1}}));
  EXPECT_TRUE(Register(1, {{5, 50}}, "base"));

  EXPECT_THAT(Fields().Shown(), ElementsAre("5=50", "8=2", "9=3"));
  EXPECT_EQ(*Def()->name, "revised");
  EXPECT_EQ(Def()->version, 0x8000);
  EXPECT_EQ(FactoryVersion(), 0x8000);
}

TEST_F(Registration, AppliesOnlyRevisionsAboveTheCurrentVersion) {
  Register(1, {}, "base");
  EXPECT_TRUE(Revise(3, {{3, 3}}));
  EXPECT_TRUE(Revise(2, {{2, 2}}, "late"));
  EXPECT_TRUE(Revise(3, {{4, 4}}));
  EXPECT_THAT(Fields().Shown(), ElementsAre("3=3"));
  EXPECT_EQ(*Def()->name, "base");
  EXPECT_EQ(FactoryVersion(), 3);

  YrReviserHelper unnaming;
  Describe(unnaming, 4, {}, nullptr);
  unnaming.SetName(nullptr);
  EXPECT_TRUE(unnaming.Revise());
  EXPECT_EQ(*Def()->name, "");

  YrFactoryRegistry::GetInstance().Exit();
  EXPECT_FALSE(Revise(5, {})) << "there is no factory to raise";
}

}  // namespace
}  // namespace TALVOR::KIVAN::DB::detail
