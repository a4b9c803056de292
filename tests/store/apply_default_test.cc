#include "store/default_desc.h"
#include "support/store_test.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

using ApplyDefault = StoreTest;

template <typename Value>
YrDefaultDesc Desc(int type, int label, std::uint32_t count, Value value, bool has_value = true) {
  YrDefaultDesc desc = {
      {static_cast<YrType>(type), static_cast<YrLabel>(label), count, 0, has_value}, {}};
  desc.value.Store(value);
  return desc;
}

TEST_F(ApplyDefault, FollowsTheDescriptor) {
  const YrBytes text = "ab";
  const struct {
    YrDefaultDesc desc;
    const char* field;  // "-" when the descriptor is refused.
  } cases[] = {
      {Desc(YR_TYPE_INT, YR_LABEL_GROUP, 4, 9), "[9 9 9 9]"},
      {Desc(YR_TYPE_INT, YR_LABEL_SINGLE, 1, 9, false), "0"},
      {Desc(YR_TYPE_HANDLE, YR_LABEL_SINGLE, 1, 9), "-1"},
      {Desc(YR_TYPE_HANDLE, YR_LABEL_GROUP, 3, 9), "[-1 -1 -1]"},
      {Desc(YR_TYPE_DATA, YR_LABEL_GROUP, 2, &text), "[ab ab]"},
      {Desc(YR_TYPE_DATA, YR_LABEL_SINGLE, 1, &text, false), ""},
      {Desc(YR_TYPE_DATA, YR_LABEL_SINGLE, 1, static_cast<const YrBytes*>(nullptr)), ""},
      {Desc(0, YR_LABEL_SINGLE, 1, 9), "-"},
      {Desc(14, YR_LABEL_SINGLE, 1, 9), "-"},
      {Desc(YR_TYPE_INT, 3, 1, 9), "-"},
  };
  std::uint32_t id = 100;
  for (const auto& c : cases) {
    EXPECT_EQ(store_.ApplyDefault(++id, c.desc), c.field != "-"s) << id;
    EXPECT_EQ(Show(store_, id), c.field) << id;
  }
}

TEST_F(ApplyDefault, LeavesAFieldOfAnyShapeThatIsThere) {
  for (FieldId id : {kInt, kText, kLinks, kTexts}) {
    EXPECT_TRUE(store_.ApplyDefault(id, Desc(YR_TYPE_INT, YR_LABEL_SINGLE, 1, 9)));
    EXPECT_TRUE(store_.ApplyDefault(id, Desc(YR_TYPE_INT, YR_LABEL_GROUP, 1, 9)));
  }
  EXPECT_EQ(live_.Contents(), kFilled);
  EXPECT_THAT(Alerts(), IsEmpty());
}

}  // namespace
}  // namespace TALVOR::KIVAN::DB::detail
