#include <optional>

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

}  // namespace
}  // namespace TALVOR::KIVAN::DB::detail
