// What a module passes in to the attach fields of the root and of tasks for a value of kind T, and
// what it gets back, in a form that a test compares.

#pragma once

#include <string>

#include "store/kinds.h"

namespace TALVOR::KIVAN::DB::detail {

template <typename T>
auto In(const YrElement<T>& value) {
  if constexpr (kIsData<T>) {
    return YrData<char>{value.data(), static_cast<unsigned int>(value.size())};
  } else {
    return value;
  }
}

template <typename T>
auto Out(const T& value) {
  if constexpr (kIsData<T>) {
    return value.data ? YrBytes(value.data, value.size) : YrBytes();
  } else {
    return value;
  }
}

// "<null>" for no bytes.
inline std::string Text(YrData<char> bytes) {
  return bytes.data ? std::string(bytes.data, bytes.size) : "<null>";
}

}  // namespace TALVOR::KIVAN::DB::detail
