// Turns what the schema registry holds into stores that a test can look at.

#pragma once

#include "schema/schema_registry.h"
#include "support/fields.h"
#include "support/library_test.h"

namespace TALVOR::KIVAN::DB::detail {

// A fresh store with the defaults that one of the registry's listing operations gives.
class Applied {
 public:
  template <typename List, typename... Owner>
  explicit Applied(List list, Owner... owner) {
    (YrSchemaRegistry::GetInstance().*list)(owner..., ids, descs);
    for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_TRUE(store.ApplyDefault(ids[i], *descs[i]));
  }

  // "id=value" for each field, in the order of the listing.
  Texts Shown() const {
    Texts shown;
    for (std::uint32_t id : ids) shown.push_back(std::to_string(id) + "=" + Show(store, id));
    return shown;
  }

  YrSchemaRegistry::Ids ids;
  YrSchemaRegistry::Descs descs;
  YrChangeState state{false};
  YrFieldMaps maps;
  YrFieldStore store{maps, YrSide::kExternal, &state};
};

// Whether a call with that value compiles.
template <typename Helper, typename Value, typename = void>
constexpr bool kAddsField = false;
template <typename Helper, typename Value>
constexpr bool
    kAddsField<Helper, Value,
               std::void_t<decltype(std::declval<Helper>().AddField(1, std::declval<Value>()))>> =
        true;

template <typename Helper, typename Value, typename = void>
constexpr bool kAddsGroupField = false;
template <typename Helper, typename Value>
constexpr bool kAddsGroupField<
    Helper, Value,
    std::void_t<decltype(std::declval<Helper>().AddGroupField(1, std::declval<Value>()))>> = true;

}  // namespace TALVOR::KIVAN::DB::detail
