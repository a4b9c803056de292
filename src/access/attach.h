// The typed operations on the "attach" fields of the root and of tasks, one template per family
// for the eleven numbers and byte data. Each answers the store's result; a failed read of byte
// data is report()'s as well.

#pragma once

#include <cstdint>

#include "access/buffers.h"
#include "store/field_store.h"

namespace TALVOR::KIVAN::DB::detail {

template <typename T, typename Report>
int ReadAttachValue(const YrFieldStore& store, std::uint32_t field, T& out, YrBuffers& buffers,
                    Report report) {
  if constexpr (kIsData<T>) {
    const auto read = [&](const YrBytes*& bytes) { return store.Read<T>(field, bytes); };
    return KeepRead(buffers, out, read, report);
  } else {
    return store.Read<T>(field, out);
  }
}

template <typename T, typename Report>
int ReadAttachElement(const YrFieldStore& store, std::uint32_t field, std::uint32_t index, T& out,
                      YrBuffers& buffers, Report report) {
  if constexpr (kIsData<T>) {
    const auto read = [&](const YrBytes*& bytes) {
      return store.ReadGroup<T>(field, index, bytes);
    };
    return KeepRead(buffers, out, read, report);
  } else {
    return store.ReadGroup<T>(field, index, out);
  }
}

// Sets a single field, or adds one when the id is free. An id in another shape or of another kind
// fails.
template <typename T>
int WriteAttachValue(YrFieldStore& store, std::uint32_t field, const T& value) {
  if (store.HasField(field)) return store.Write<T>(field, ToElement(value));
  return store.AddField<T>(field, ToElement(value));
}

template <typename T>
int WriteAttachElement(YrFieldStore& store, std::uint32_t field, std::uint32_t index,
                       const T& value) {
  return store.WriteGroup<T>(field, index, ToElement(value));
}

// Appends to a group, or adds a group of this one value when the id is free.
template <typename T>
int AppendAttachElement(YrFieldStore& store, std::uint32_t field, const T& value) {
  if (store.HasField(field)) return store.PushbackGroup<T>(field, ToElement(value));
  return store.AddGroupField<T>(field, ToElement(value));
}

}  // namespace TALVOR::KIVAN::DB::detail
