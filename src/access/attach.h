// The typed operations on the "attach" fields of the root and of tasks, one template per family
// for the eleven numbers and byte data. Each answers the store's result; a failed read of byte
// data is report()'s as well. The changes are the same members in both helpers, defined once here.

#pragma once

#include <cstdint>
#include <memory>

#include "access/block_record.h"
#include "access/buffers.h"
#include "store/field_store.h"
#include "store/obj_data.h"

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
int WriteAttachValue(YrFieldStore store, std::uint32_t field, const T& value) {
  if (store.HasField(field)) return store.Write<T>(field, ToElement(value));
  return store.AddField<T>(field, ToElement(value));
}

template <typename T>
int WriteAttachElement(YrFieldStore store, std::uint32_t field, std::uint32_t index,
                       const T& value) {
  return store.WriteGroup<T>(field, index, ToElement(value));
}

// Appends to a group, or adds a group of this one value when the id is free.
template <typename T>
int AppendAttachElement(YrFieldStore store, std::uint32_t field, const T& value) {
  if (store.HasField(field)) return store.PushbackGroup<T>(field, ToElement(value));
  return store.AddGroupField<T>(field, ToElement(value));
}

// The store that `external` picks, after the record's checks of a read; step(store, record).
template <typename Record, typename Step>
int ReadStore(const std::unique_ptr<Record>& record, bool external, Step step) {
  return WithBlock(record, [&](Record& r) {
    return r.Read([&](const YrRootData& data) { return step(data.SelectStore(external), r); });
  });
}

// Element `index` of the group into `value`, as both helpers read it.
template <typename Record, typename T>
int ReadStoredElement(const std::unique_ptr<Record>& record, std::uint32_t field,
                      std::uint32_t index, bool external, T& value) {
  return ReadStore(record, external, [&](const YrFieldStore& store, Record& r) {
    return ReadAttachElement(store, field, index, value, r.buffers, [&] { return r.Report(); });
  });
}

// The store that `external` picks, after the record's checks of a change.
template <typename Record, typename Step>
int ChangeStore(const std::unique_ptr<Record>& record, bool external, Step step) {
  return WithBlock(record, [&](Record& r) {
    return r.Change([&](YrRootData& data) { return step(data.SelectStore(external)); });
  });
}

}  // namespace TALVOR::KIVAN::DB::detail

// Defines the changes of attach fields of kind T for a helper whose `record_` is a YrBlockRecord.
#define YRDB_DEFINE_ATTACH_CHANGES(Helper, T)                                                      \
  int Helper::WriteAttach(unsigned int field, bool external, T value) {                            \
    return ChangeStore(record_, external,                                                          \
                       [&](YrFieldStore store) { return WriteAttachValue(store, field, value); }); \
  }                                                                                                \
  int Helper::WriteAttachGroup(unsigned int field, unsigned int index, bool external, T value) {   \
    return ChangeStore(record_, external, [&](YrFieldStore store) {                                \
      return WriteAttachElement(store, field, index, value);                                       \
    });                                                                                            \
  }                                                                                                \
  int Helper::AppendAttachGroup(unsigned int field, bool external, T value) const {                \
    return ChangeStore(record_, external, [&](YrFieldStore store) {                                \
      return AppendAttachElement(store, field, value);                                             \
    });                                                                                            \
  }

#define YRDB_DEFINE_DELETE_ATTACH(Helper)                                                 \
  int Helper::DeleteAttachGroup(unsigned int field, bool external, unsigned int pos) {    \
    return ChangeStore(record_, external,                                                 \
                       [&](YrFieldStore store) { return store.EraseGroup(field, pos); }); \
  }
