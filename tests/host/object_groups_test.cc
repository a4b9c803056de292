#include <functional>
#include <optional>
#include <string>

#include "host/index_bridge.h"
#include "store/host_hooks.h"
#include "support/part_test.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

using ObjectTypes = PartTest;

TEST_F(ObjectTypes, AreTheObjectsOwnAlsoUnderTheFallbackClass) {
  const struct {
    int index;
    std::optional<YrTypeKey> type;  // None when refused.
  } cases[] = {
      {StoredEntity(kListed)->GetIdx(), TypeKey(kListed.module, kListed.type)},
      {StoredEntity(kUnlisted)->GetIdx(), TypeKey(kUnlisted.module, kUnlisted.type)},
      {StoredTask()->GetIdx(), kTaskKey},
      {StoredRoot()->GetIdx(), kRootKey},
      {simhost::AddHostObject(), std::nullopt},
      {0, std::nullopt},
      {-1, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    YrTypeKey key = 7;
    EXPECT_EQ(GetObjectType(c.index, key), c.type.has_value());
    EXPECT_EQ(key, c.type.value_or(7));
  }
  EXPECT_THAT(Alerts(), IsEmpty());
}

// A new block is nearly always filed at once, which asks its type; the answer must be the one that
// the host gives for it, whatever happened to the block since.
TEST_F(ObjectTypes, OfTheBlockJustMadeAreItsOwn) {
  const struct {
    const char* what;
    std::function<int()> store;
    YrTypeKey type;
  } cases[] = {
      {"listed", [] { return StoredEntity(kListed)->GetIdx(); },
       TypeKey(kListed.module, kListed.type)},
      {"unlisted", [] { return StoredEntity(kUnlisted)->GetIdx(); },
       TypeKey(kUnlisted.module, kUnlisted.type)},
      {"task", [] { return StoredTask()->GetIdx(); }, kTaskKey},
      {"root", [] { return StoredRoot()->GetIdx(); }, kRootKey},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int index = c.store();
    YrTypeKey key = 7;
    EXPECT_TRUE(GetObjectType(index, key));
    EXPECT_EQ(key, c.type);
  }
}

TEST_F(ObjectTypes, OfADeletedBlockJustMadeAreRefused) {
  const int index = StoredEntity()->GetIdx();
  simhost::DeleteObject(index);
  YrTypeKey key = 7;
  EXPECT_FALSE(GetObjectType(index, key));
  EXPECT_EQ(key, 7u);
}

// The block made last is gone with its part, and a part read from a file gives the same index to a
// block of another type, whose object is then made where the old one was.
TEST_F(ObjectTypes, OfABlockThatTakesTheIndexOfTheBlockJustMadeAreItsOwn) {
  const int unlisted = StoredEntity(kUnlisted)->GetIdx();
  std::string bytes;
  ASSERT_TRUE(simhost::WritePartBytes(bytes).ok());
  simhost::NewPart();
  const YrObjEntity* listed = StoredEntity(kListed);
  ASSERT_EQ(listed->GetIdx(), unlisted);
  simhost::NewPart();
  ASSERT_EQ(simhost::ReadPartBytes(bytes).error, "");

  YrTypeKey key = 7;
  EXPECT_TRUE(GetObjectType(unlisted, key));
  EXPECT_EQ(key, TypeKey(kUnlisted.module, kUnlisted.type));
  YrObjEntity* read = nullptr;
  ASSERT_TRUE(GetEntityObj(unlisted, &read));
  if (read != listed) GTEST_LOG_(INFO) << "the read object lies elsewhere: a weaker test";
}

}  // namespace
}  // namespace TALVOR::KIVAN::DB::detail
