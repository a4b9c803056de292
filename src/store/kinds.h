// The thirteen value kinds at compile time. A kind is named by the type that modules pass for it
// (int, YrHandle, YrData<char>, ...); YrKind<T> gives its code and what the store keeps for it.

#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "yrdb/types.h"

// Expand M(T) for each kind: the eleven numbers; those and the handle; all thirteen.
// clang-format off
#define YRDB_FOR_EACH_NUMBER_KIND(M)                                         \
  M(char) M(short) M(int) M(long long)                                       \
  M(unsigned char) M(unsigned short) M(unsigned int) M(unsigned long long)   \
  M(float) M(double) M(bool)
#define YRDB_FOR_EACH_SCALAR_KIND(M) YRDB_FOR_EACH_NUMBER_KIND(M) M(YrHandle)
#define YRDB_FOR_EACH_KIND(M) YRDB_FOR_EACH_SCALAR_KIND(M) M(YrData<char>)
// clang-format on

namespace TALVOR::KIVAN::DB::detail {

constexpr std::int32_t kInvalidIndex = -1;

// 0 and -1 name no object; every other index may.
constexpr bool IsValidIndex(std::int32_t index) { return index > 0 || index < kInvalidIndex; }

// A byte vector. A string holds any bytes, and keeps a short name without an allocation.
using YrBytes = std::string;

inline YrBytes ToBytes(YrData<char> bytes) {
  return bytes.data ? YrBytes(bytes.data, bytes.size) : YrBytes();
}

template <typename T, YrType code, typename Stored = T, typename Array = std::vector<Stored>>
struct YrKindTraits {
  static constexpr YrType kCode = code;
  using Type = T;
  using Element = Stored;
  using Container = Array;
};

// Also serves as a tag that passes a kind to a constructor or a generic lambda.
template <typename T>
struct YrKind;

// clang-format off
template <> struct YrKind<char> : YrKindTraits<char, YR_TYPE_CHAR, char, YrBytes> {};
template <> struct YrKind<short> : YrKindTraits<short, YR_TYPE_SHORT> {};
template <> struct YrKind<int> : YrKindTraits<int, YR_TYPE_INT> {};
template <> struct YrKind<long long> : YrKindTraits<long long, YR_TYPE_LONGLONG> {};
template <> struct YrKind<unsigned char> : YrKindTraits<unsigned char, YR_TYPE_UCHAR> {};
template <> struct YrKind<unsigned short> : YrKindTraits<unsigned short, YR_TYPE_USHORT> {};
template <> struct YrKind<unsigned int> : YrKindTraits<unsigned int, YR_TYPE_UINT> {};
template <> struct YrKind<unsigned long long> : YrKindTraits<unsigned long long, YR_TYPE_ULONGLONG> {};
template <> struct YrKind<float> : YrKindTraits<float, YR_TYPE_FLOAT> {};
template <> struct YrKind<double> : YrKindTraits<double, YR_TYPE_DOUBLE> {};
template <> struct YrKind<bool> : YrKindTraits<bool, YR_TYPE_BOOL> {};
template <> struct YrKind<YrHandle> : YrKindTraits<YrHandle, YR_TYPE_HANDLE, std::int32_t> {};
template <> struct YrKind<YrData<char>> : YrKindTraits<YrData<char>, YR_TYPE_DATA, YrBytes> {};
// clang-format on

template <typename T>
using YrElement = typename YrKind<T>::Element;

template <typename T>
using YrContainer = typename YrKind<T>::Container;

template <typename T>
constexpr bool kIsData = YrKind<T>::kCode == YR_TYPE_DATA;

// What a read hands out: a copy of a scalar, but the address of stored bytes.
template <typename T>
using YrReadOut = std::conditional_t<kIsData<T>, const YrBytes*, YrElement<T>>;

// What the store keeps of a value passed in: a copy of the bytes, the index of a handle.
template <typename T>
YrElement<T> ToElement(const T& value) {
  if constexpr (kIsData<T>) {
    return ToBytes(value);
  } else if constexpr (YrKind<T>::kCode == YR_TYPE_HANDLE) {
    return value.index;
  } else {
    return value;
  }
}

constexpr bool IsValidKind(YrType code) { return code >= YR_TYPE_CHAR && code <= YR_TYPE_DATA; }

// Calls visit(YrKind<T>()) for the kind of a run-time code; false when the code is invalid.
template <typename Visit>
bool VisitKind(YrType code, Visit&& visit) {
  switch (code) {
#define YRDB_VISIT(T)    \
  case YrKind<T>::kCode: \
    visit(YrKind<T>());  \
    return true;
    YRDB_FOR_EACH_KIND(YRDB_VISIT)
#undef YRDB_VISIT
    default:
      return false;
  }
}

}  // namespace TALVOR::KIVAN::DB::detail
