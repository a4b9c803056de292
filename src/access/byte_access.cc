// Edits inside byte data through an entity's access object: in a byte-data field, or in one element
// of a group of byte data. Each is one store edit under the write protocol.

#include "access/write_protocol.h"
#include "yrdb/helper_pimpl.h"

namespace TALVOR::KIVAN::DB {

using namespace detail;

namespace {

// Runs edit(store) under the write protocol, on the store that `external` picks. The store checks
// every position and count against the bytes, without wrap-around, and reports its own refusals.
template <typename Edit>
int EditBytes(YrAccess* access, const std::unique_ptr<YrHelperRecord>& record, bool external,
              Edit edit) {
  return WithRecord(record, -1, [&](YrHelperRecord& r) {
    return LockedWrite(access, r,
                       [&](YrEntityData& data) { return edit(data.SelectStore(external)); });
  });
}

// The same for an edit that adds the caller's bytes. They are copied only once the protocol has
// let the edit through, and the caller's memory is not looked at again: a null pointer is no
// bytes, whatever its size, and the store keeps a copy of its own.
template <typename Edit>
int EditWithBytes(YrAccess* access, const std::unique_ptr<YrHelperRecord>& record, bool external,
                  YrData<char> data, Edit edit) {
  return EditBytes(access, record, external,
                   [&](YrFieldStore store) { return edit(store, ToBytes(data)); });
}

}  // namespace

int YrHelper::YrHelperPimpl::EraseInData(unsigned int field, bool external, unsigned int pos,
                                         unsigned int count) {
  return EditBytes(this, record_, external,
                   [&](YrFieldStore store) { return store.EraseInData(field, pos, count); });
}

int YrHelper::YrHelperPimpl::EraseInGroupData(unsigned int field, bool external, unsigned int index,
                                              unsigned int pos, unsigned int count) {
  return EditBytes(this, record_, external, [&](YrFieldStore store) {
    return store.EraseInGroupData(field, index, pos, count);
  });
}

int YrHelper::YrHelperPimpl::InsertInData(unsigned int field, bool external, unsigned int pos,
                                          YrData<char> data) {
  return EditWithBytes(this, record_, external, data,
                       [&](YrFieldStore store, const YrBytes& bytes) {
                         return store.InsertInData(field, pos, bytes);
                       });
}

int YrHelper::YrHelperPimpl::InsertInGroupData(unsigned int field, bool external,
                                               unsigned int index, unsigned int pos,
                                               YrData<char> data) {
  return EditWithBytes(this, record_, external, data,
                       [&](YrFieldStore store, const YrBytes& bytes) {
                         return store.InsertInGroupData(field, index, pos, bytes);
                       });
}

int YrHelper::YrHelperPimpl::PopbackInData(unsigned int field, bool external, unsigned int count) {
  return EditBytes(this, record_, external,
                   [&](YrFieldStore store) { return store.PopbackInData(field, count); });
}

int YrHelper::YrHelperPimpl::PopbackInGroupData(unsigned int field, bool external,
                                                unsigned int index, unsigned int count) {
  return EditBytes(this, record_, external, [&](YrFieldStore store) {
    return store.PopbackInGroupData(field, index, count);
  });
}

int YrHelper::YrHelperPimpl::PushbackInData(unsigned int field, bool external, YrData<char> data) {
  return EditWithBytes(
      this, record_, external, data,
      [&](YrFieldStore store, const YrBytes& bytes) { return store.PushbackInData(field, bytes); });
}

int YrHelper::YrHelperPimpl::PushbackInGroupData(unsigned int field, bool external,
                                                 unsigned int index, YrData<char> data) {
  return EditWithBytes(this, record_, external, data,
                       [&](YrFieldStore store, const YrBytes& bytes) {
                         return store.PushbackInGroupData(field, index, bytes);
                       });
}

}  // namespace TALVOR::KIVAN::DB
