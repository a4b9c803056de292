#include "yrdb/root_helper.h"

#include <vector>

#include "access/attach.h"
#include "access/names.h"
#include "access/root_record.h"
#include "yrdb/handle.h"

namespace TALVOR::KIVAN::DB {

using namespace detail;

namespace {

using Members = std::vector<int>;

// Writes the listed handles into the caller's array, which must have room for all of them.
template <typename List>
int ListObjects(const YrRootRecord& record, YrHandle* out, unsigned int& count, List list) {
  return record.Read([&](const YrRootData& data) {
    if (!out && count != 0) return record.Report();
    Members members;
    if (list(data, members) != 0 || members.size() > count) return record.Report();
    for (std::size_t i = 0; i < members.size(); ++i) out[i] = YrIdxToHandle(members[i]);
    count = static_cast<unsigned int>(members.size());
    return 0;
  });
}

// The report's result, as the unsigned number that a size is.
template <typename Size>
unsigned int ReadSize(const std::unique_ptr<YrRootRecord>& record, Size size) {
  return static_cast<unsigned int>(WithRoot(record, [&](YrRootRecord& r) { return r.Read(size); }));
}

}  // namespace

YrRootHelper::YrRootHelper() : record_(nullptr) {
  RunsToEnd([this] { record_ = std::make_unique<YrRootRecord>(FindOrCreateRoot()); });
}

YrRootHelper::~YrRootHelper() = default;

YrRootHelper::operator bool() const { return record_ && IsValidIndex(record_->index); }

int YrRootHelper::AddObject(YrHandle object) {
  return WithRoot(record_, [&](YrRootRecord& r) {
    return r.Change([&](YrRootData& data) { return data.AddObject(object.index); });
  });
}

int YrRootHelper::AddTask(YrHandle task) { return AddObject(task); }

#define YRDB_DEFINE_ATTACH(T)                                                                \
  int YrRootHelper::ReadAttach(unsigned int field, bool external, T& value) const {          \
    return WithRoot(record_, [&](YrRootRecord& r) {                                          \
      return r.Read([&](const YrRootData& data) {                                            \
        return ReadAttachValue(data.SelectStore(external), field, value, r.buffers,          \
                               [&] { return r.Report(); });                                  \
      });                                                                                    \
    });                                                                                      \
  }                                                                                          \
  int YrRootHelper::ReadAttachGroup(unsigned int field, unsigned int index, bool external,   \
                                    T& value) const {                                        \
    return WithRoot(record_, [&](YrRootRecord& r) {                                          \
      return r.Read([&](const YrRootData& data) {                                            \
        return ReadAttachElement(data.SelectStore(external), field, index, value, r.buffers, \
                                 [&] { return r.Report(); });                                \
      });                                                                                    \
    });                                                                                      \
  }                                                                                          \
  int YrRootHelper::WriteAttach(unsigned int field, bool external, T value) {                \
    return WithRoot(record_, [&](YrRootRecord& r) {                                          \
      return r.Change([&](YrRootData& data) {                                                \
        return WriteAttachValue(data.SelectStore(external), field, value);                   \
      });                                                                                    \
    });                                                                                      \
  }                                                                                          \
  int YrRootHelper::WriteAttachGroup(unsigned int field, unsigned int index, bool external,  \
                                     T value) {                                              \
    return WithRoot(record_, [&](YrRootRecord& r) {                                          \
      return r.Change([&](YrRootData& data) {                                                \
        return WriteAttachElement(data.SelectStore(external), field, index, value);          \
      });                                                                                    \
    });                                                                                      \
  }                                                                                          \
  int YrRootHelper::AppendAttachGroup(unsigned int field, bool external, T value) const {    \
    return WithRoot(record_, [&](YrRootRecord& r) {                                          \
      return r.Change([&](YrRootData& data) {                                                \
        return AppendAttachElement(data.SelectStore(external), field, value);                \
      });                                                                                    \
    });                                                                                      \
  }
YRDB_FOR_EACH_NUMBER_KIND(YRDB_DEFINE_ATTACH)
YRDB_DEFINE_ATTACH(YrData<char>)
#undef YRDB_DEFINE_ATTACH

int YrRootHelper::DeleteAttachGroup(unsigned int field, bool external, unsigned int pos) {
  return WithRoot(record_, [&](YrRootRecord& r) {
    return r.Change(
        [&](YrRootData& data) { return data.SelectStore(external).EraseGroup(field, pos); });
  });
}

int YrRootHelper::ReadAllTasks(YrHandle* out, unsigned int& count) {
  return WithRoot(record_, [&](YrRootRecord& r) {
    return ListObjects(r, out, count, [](const YrRootData& data, Members& members) {
      return data.ReadAllTasks(members);
    });
  });
}

int YrRootHelper::ReadAllObjects(unsigned int module, unsigned int type, YrHandle* out,
                                 unsigned int& count) {
  return WithRoot(record_, [&](YrRootRecord& r) {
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
  return WithRoot(record_, [&](YrRootRecord& r) {
    return r.Read([&](const YrRootData& data) {
      position = data.ReadActiveTaskIndex();
      return 0;
    });
  });
}

int YrRootHelper::ReadActiveTask(YrHandle& task) const {
  return WithRoot(record_, [&](YrRootRecord& r) {
    return r.Read([&](const YrRootData& data) {
      int index = kInvalidIndex;
      data.ReadActiveTask(index);
      task = YrIdxToHandle(index);
      return 0;
    });
  });
}

int YrRootHelper::WriteActiveTask(unsigned int position) {
  return WithRoot(record_, [&](YrRootRecord& r) {
    return r.Change([&](YrRootData& data) { return data.WriteActiveTaskIndex(position); });
  });
}

int YrRootHelper::WriteActiveTask(YrHandle task) {
  return WithRoot(record_, [&](YrRootRecord& r) {
    return r.Change([&](YrRootData& data) { return data.WriteActiveTask(task.index); });
  });
}

int YrRootHelper::ReadName(YrData<char>& name) const {
  return WithRoot(record_, [&](YrRootRecord& r) {
    return r.Read([&](const YrRootData& data) { return ViewStored(data.ReadName(), name); });
  });
}

int YrRootHelper::WriteName(YrData<char> name) {
  return WithRoot(record_, [&](YrRootRecord& r) {
    return r.Change(
        [&](YrRootData& data) { return WriteStoredName(data, name) == 0 ? 0 : r.Report(); });
  });
}

int YrRootHelper::ReadVersionNumCreated(YrData<char>& version) const {
  return WithRoot(record_, [&](YrRootRecord& r) {
    return r.Read(
        [&](const YrRootData& data) { return ViewStored(data.ReadVersionNumCreated(), version); });
  });
}

}  // namespace TALVOR::KIVAN::DB
