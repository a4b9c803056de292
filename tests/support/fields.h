// Reads fields back in a form that a test can compare in one line.

#pragma once

#include <cstdint>
#include <optional>
#include <sstream>
#include <string>

#include "store/field_store.h"

namespace TALVOR::KIVAN::DB::detail {

// None unless the store has a single field of that kind under the id.
template <typename T>
std::optional<YrElement<T>> ValueOf(const YrFieldStore& store, std::uint32_t id) {
  if (store.FieldKind(id) != YR_LABEL_SINGLE || store.FieldType(id) != YrKind<T>::kCode) return {};
  YrReadOut<T> out{};
  store.Read<T>(id, out);
  if constexpr (kIsData<T>) {
    return *out;
  } else {
    return out;
  }
}

// None unless the store has a group of that kind under the id.
template <typename T>
std::optional<YrContainer<T>> GroupOf(const YrFieldStore& store, std::uint32_t id) {
  if (store.FieldKind(id) != YR_LABEL_GROUP || store.FieldType(id) != YrKind<T>::kCode) return {};
  const YrContainer<T>* elements = nullptr;
  store.ReadGroupAll<T>(id, elements);
  return *elements;
}

// "7" for a single field, "[1 2]" for a group, "-" for none.
inline std::string Show(const YrFieldStore& store, std::uint32_t id) {
  std::ostringstream text;
  const bool present = VisitKind(store.FieldType(id), [&](auto kind) {
    using T = typename decltype(kind)::Type;
    if (const auto value = ValueOf<T>(store, id)) text << *value;
    if (const auto group = GroupOf<T>(store, id)) {
      text << '[';
      for (std::size_t i = 0; i < group->size(); ++i) text << (i ? " " : "") << (*group)[i];
      text << ']';
    }
  });
  return present ? text.str() : "-";
}

}  // namespace TALVOR::KIVAN::DB::detail
