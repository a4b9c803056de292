// The plain values that cross the library's interface: the value kinds and shapes of fields, byte
// data, and the handle that names a stored object.

#pragma once

#include <cstdint>

namespace TALVOR::KIVAN::DB {

// The kind of a field's values. Every access demands the exact kind; nothing converts.
// The codes are stored in part files.
enum YrType : std::uint8_t {
  YR_TYPE_NONE = 0,
  YR_TYPE_CHAR = 1,
  YR_TYPE_SHORT = 2,
  YR_TYPE_INT = 3,
  YR_TYPE_LONGLONG = 4,
  YR_TYPE_UCHAR = 5,
  YR_TYPE_USHORT = 6,
  YR_TYPE_UINT = 7,
  YR_TYPE_ULONGLONG = 8,
  YR_TYPE_FLOAT = 9,
  YR_TYPE_DOUBLE = 10,
  YR_TYPE_BOOL = 11,
  YR_TYPE_HANDLE = 12,
  YR_TYPE_DATA = 13,
};

// The shape of a field: one value, or an array of values of one kind.
enum YrLabel : std::uint8_t {
  YR_LABEL_NONE = 0,
  YR_LABEL_SINGLE = 1,
  YR_LABEL_GROUP = 2,
};

// A view of bytes that somebody else owns. A null pointer counts as no bytes, whatever the size.
template <typename T>
struct YrData {
  const T* data;
  unsigned int size;
};

// Names a stored object. Only the index says which; see "yrdb/handle.h".
struct YrHandle {
  std::int32_t index;
  std::int32_t reserved;  // Always -1.
  std::int32_t field;     // The field that the handle was read from, else -1.
  std::int32_t owner;     // The index of the object that holds that field, else -1.
};

}  // namespace TALVOR::KIVAN::DB
