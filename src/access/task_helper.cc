// Opening and making a task helper, and the task's fields, lists and name.

#include "yrdb/task_helper.h"

#include "access/attach.h"
#include "access/names.h"
#include "access/object_lists.h"
#include "access/task_record.h"
#include "host/index_bridge.h"
#include "util/pimpl.h"
#include "yrdb/handle.h"

namespace TALVOR::KIVAN::DB {

using namespace detail;

namespace {

// Stands for "no answer" in ReadObjectSize, where 0 is a real count. As an unsigned number it is
// 4294967295, so a caller must test for it before sizing an array with the result.
constexpr unsigned int kNoSize = 0xFFFFFFFF;

// A byte-data field that the store lacks is no failure for a task: it reads as no bytes.
template <typename T>
int ReadTaskAttach(const YrFieldStore& store, std::uint32_t field, T& value, YrTaskRecord& r) {
  // Compiled for byte data only, since {nullptr, 0} fits no number type. A number field that is
  // absent goes on to ReadAttachValue. HasData is also false for a field of another kind, which
  // therefore reads as no bytes with status 0 too.
  if constexpr (kIsData<T>) {
    if (!store.HasData(field)) {
      value = {nullptr, 0};
      return 0;
    }
  }
  // The record's buffers keep the bytes handed out, so they last until Delete replaces the record
  // or the helper goes.
  return ReadAttachValue(store, field, value, r.buffers, [&] { return r.Report(); });
}

}  // namespace

YrTaskHelper::YrTaskHelper(YrHandle task) : record_(MakePimpl<YrTaskRecord>(task.index)) {}

YrTaskHelper::YrTaskHelper() : record_(MakePimpl<YrTaskRecord>()) {}

// Defaulted here, where YrTaskRecord is a complete type, as destroying the owned record requires.
YrTaskHelper::~YrTaskHelper() = default;

YrHandle YrTaskHelper::Handle() const {
  // The index alone decides the handle; whether the task could be opened is not tested.
  return record_ ? YrIdxToHandle(record_->index) : YrInValidHandle();
}

bool YrTaskHelper::HasAttach(unsigned int field, bool external) const {
  return CatchAll(false, [&] {
    if (!record_) return false;
    // A task that did not open is reported, while a missing record gives false quietly. False thus
    // does not prove that the field is absent.
    if (!record_->IsOpen()) {
      record_->Report();
      return false;
    }
    return record_->data->SelectStore(external).HasField(field);
  });
}

// The element read goes into the member's own copy of `value`: only the status comes back.
#define YRDB_DEFINE_ATTACH(T)                                                              \
  int YrTaskHelper::ReadAttach(unsigned int field, bool external, T& value) const {        \
    return ReadStore(record_, external, [&](const YrFieldStore& store, YrTaskRecord& r) {  \
      return ReadTaskAttach(store, field, value, r);                                       \
    });                                                                                    \
  }                                                                                        \
  int YrTaskHelper::ReadAttachGroup(unsigned int field, unsigned int index, bool external, \
                                    T value) const {                                       \
    return ReadStoredElement(record_, field, index, external, value);                      \
  }                                                                                        \
  YRDB_DEFINE_ATTACH_CHANGES(YrTaskHelper, T)
// Each expansion defines the read, group read and change members for one value type. YrData<char>
// is no number kind and needs its own line.
YRDB_FOR_EACH_NUMBER_KIND(YRDB_DEFINE_ATTACH)
YRDB_DEFINE_ATTACH(YrData<char>)
#undef YRDB_DEFINE_ATTACH

YRDB_DEFINE_DELETE_ATTACH(YrTaskHelper)

int YrTaskHelper::AddObject(YrHandle object) {
  return WithBlock(record_, [&](YrTaskRecord& r) {
    return r.Change([&](YrTaskData& data) { return data.AddObject(object.index); });
  });
}

int YrTaskHelper::AddGeom(unsigned int key, YrHandle geometry) {
  return WithBlock(record_, [&](YrTaskRecord& r) {
    return r.Change([&](YrTaskData& data) {
      // Tested before the group map is fetched, so a refused index leaves the groups as they were.
      if (!IsHostObjIdx(geometry.index)) return r.Report();
      return data.GetGeomGroupMap().AddObject(key, geometry.index);
    });
  });
}

int YrTaskHelper::ReadAllObjects(unsigned int module, unsigned int type, YrHandle* out,
                                 unsigned int& count) const {
  return WithBlock(record_, [&](const YrTaskRecord& r) {
    return ListObjects(r, out, count, [&](const YrRootData& data, Members& members) {
      return data.ReadAllObjects(module, type, members);
    });
  });
}

unsigned int YrTaskHelper::ReadObjectSize(unsigned int module, unsigned int type) const {
  return CatchAll(kNoSize, [&] {
    // Unlike HasAttach, this shows no report for a task that is not open.
    if (!record_ || !record_->IsOpen()) return kNoSize;
    // The cast gives both returns the same type, which a lambda with a deduced result needs.
    return static_cast<unsigned int>(record_->data->ReadObjectSize(module, type));
  });
}

int YrTaskHelper::ReadName(YrData<char>& name) const {
  return WithBlock(record_, [&](const YrTaskRecord& r) {
    return r.Read([&](const YrTaskData& data) { return ViewStored(data.ReadName(), name); });
  });
}

int YrTaskHelper::WriteName(YrData<char> name) {
  return WithBlock(record_, [&](YrTaskRecord& r) {
    // Whatever non-zero status WriteStoredName gives, the caller gets the result of Report
    // instead.
    return r.Change(
        [&](YrTaskData& data) { return WriteStoredName(data, name) == 0 ? 0 : r.Report(); });
  });
}

}  // namespace TALVOR::KIVAN::DB
