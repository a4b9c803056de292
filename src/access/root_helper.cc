#include "yrdb/root_helper.h"

#include "access/attach.h"
#include "access/names.h"
#include "access/object_lists.h"
#include "access/root_record.h"
#include "yrdb/handle.h"

namespace TALVOR::KIVAN::DB {

using namespace detail;

namespace {

// The report's result, as the unsigned number that a size is.
template <typename Size>
unsigned int ReadSize(const std::unique_ptr<YrRootRecord>& record, Size size) {
  return static_cast<unsigned int>(
      WithBlock(record, [&](YrRootRecord& r) { return r.Read(size); }));
}

}  // namespace

YrRootHelper::YrRootHelper() : record_(nullptr) {
  RunsToEnd([this] { record_ = std::make_unique<YrRootRecord>(FindOrCreateRoot()); });
}

YrRootHelper::~YrRootHelper() = default;

YrRootHelper::operator bool() const { return record_ && IsValidIndex(record_->index); }

int YrRootHelper::AddObject(YrHandle object) {
  return WithBlock(record_, [&](YrRootRecord& r) {
    return r.Change([&](YrRootData& data) { return data.AddObject(object.index); });
  });
}

int YrRootHelper::AddTask(YrHandle task) { return AddObject(task); }

#define YRDB_DEFINE_ATTACH(T)                                                              \
  int YrRootHelper::ReadAttach(unsigned int field, bool external, T& value) const {        \
    return ReadStore(record_, external, [&](const YrFieldStore& store, YrRootRecord& r) {  \
      return ReadAttachValue(store, field, value, r.buffers, [&] { return r.Report(); });  \
    });                                                                                    \
  }                                                                                        \
  int YrRootHelper::ReadAttachGroup(unsigned int field, unsigned int index, bool external, \
                                    T& value) const {                                      \
    return ReadStoredElement(record_, field, index, external, value);                      \
  }                                                                                        \
  YRDB_DEFINE_ATTACH_CHANGES(YrRootHelper, T)
YRDB_FOR_EACH_NUMBER_KIND(YRDB_DEFINE_ATTACH)
YRDB_DEFINE_ATTACH(YrData<char>)
#undef YRDB_DEFINE_ATTACH

YRDB_DEFINE_DELETE_ATTACH(YrRootHelper)

int YrRootHelper::ReadAllTasks(YrHandle* out, unsigned int& count) {
  return WithBlock(record_, [&](YrRootRecord& r) {
    return ListObjects(r, out, count, [](const YrRootData& data, Members& members) {
      return data.ReadAllTasks(members);
    });
  });
}

int YrRootHelper::ReadAllObjects(unsigned int module, unsigned int type, YrHandle* out,
                                 unsigned int& count) {
  return WithBlock(record_, [&](YrRootRecord& r) {
    return ListObjects(r, out, count, [&](const YrRootData& data, Members& members) {
      return data.ReadAllObjects(module, type, members);
    });
  });
}

unsigned int YrRootHelper::ReadTaskSize() {
  return ReadSize(record_, [](const YrRootData& data) { return data.ReadTaskSize(); });
}

unsigned int YrRootHelper::ReadObjectSize(unsigned int module, unsigned int type) {
  return ReadSize(record_,
                  [&](const YrRootData& data) { return data.ReadObjectSize(module, type); });
}

int YrRootHelper::ReadActiveTask(int& position) const {
  return WithBlock(record_, [&](YrRootRecord& r) {
    return r.Read([&](const YrRootData& data) {
      position = data.ReadActiveTaskIndex();
      return 0;
    });
  });
}

int YrRootHelper::ReadActiveTask(YrHandle& task) const {
  return WithBlock(record_, [&](YrRootRecord& r) {
    return r.Read([&](const YrRootData& data) {
      int index = kInvalidIndex;
      data.ReadActiveTask(index);
      task = YrIdxToHandle(index);
      return 0;
    });
  });
}

int YrRootHelper::WriteActiveTask(unsigned int position) {
  return WithBlock(record_, [&](YrRootRecord& r) {
    return r.Change([&](YrRootData& data) { return data.WriteActiveTaskIndex(position); });
  });
}

int YrRootHelper::WriteActiveTask(YrHandle task) {
  return WithBlock(record_, [&](YrRootRecord& r) {
    return r.Change([&](YrRootData& data) { return data.WriteActiveTask(task.index); });
  });
}

int YrRootHelper::ReadName(YrData<char>& name) const {
  return WithBlock(record_, [&](YrRootRecord& r) {
    return r.Read([&](const YrRootData& data) { return ViewStored(data.ReadName(), name); });
  });
}

int YrRootHelper::WriteName(YrData<char> name) {
  return WithBlock(record_, [&](YrRootRecord& r) {
    return r.Change(
        [&](YrRootData& data) { return WriteStoredName(data, name) == 0 ? 0 : r.Report(); });
  });
}

int YrRootHelper::ReadVersionNumCreated(YrData<char>& version) const {
  return WithBlock(record_, [&](YrRootRecord& r) {
    return r.Read(
        [&](const YrRootData& data) { return ViewStored(data.ReadVersionNumCreated(), version); });
  });
}

}  // namespace TALVOR::KIVAN::DB
