// Reads and writes of single fields through an entity's access object.

#include "access/refer.h"
#include "access/write_protocol.h"
#include "yrdb/helper_pimpl.h"

namespace TALVOR::KIVAN::DB {

using namespace detail;

namespace {

const YrFieldStore StoreOf(const YrHelperRecord& record, bool external) {
  return record.data->SelectStore(external);
}

template <typename T>
int ReadValue(YrHelperRecord& record, std::uint32_t field, bool external, T& out) {
  if (!record.data) return record.Report();
  if constexpr (kIsData<T>) {
    const auto read = [&](const YrBytes*& bytes) {
      return StoreOf(record, external).Read<T>(field, bytes);
    };
    return KeepRead(record.buffers, out, read, [&] { return record.Report(); });
  } else if constexpr (std::is_same_v<T, YrHandle>) {
    std::int32_t index = kInvalidIndex;
    if (StoreOf(record, external).Read<T>(field, index) != 0) return record.Report();
    out = {index, -1, static_cast<std::int32_t>(field), record.handle.index};
    return 0;
  } else {
    return StoreOf(record, external).Read<T>(field, out);
  }
}

// The new object gains its reference before the old one loses its own, and the field holds the
// new one before the old one is released, so that no failure leaves a reference counted that no
// field holds. When a later step fails, the new reference is taken back, not released: a release
// could delete the new object.
int WriteHandle(YrHelperRecord& record, YrFieldStore store, std::uint32_t field, int index) {
  std::int32_t current = kInvalidIndex;
  if (store.Read<YrHandle>(field, current) != 0) return record.Report();
  if (current == index) return 0;
  YrTakenRefer taken;
  if (AddReferStep(index, &taken).failed) return record.Report();
  if (store.Write<YrHandle>(field, index) != 0) {
    TakeBackRefer(taken);
    return -1;
  }
  if (ReleaseReferStep(current).failed) {
    store.Write<YrHandle>(field, current);
    TakeBackRefer(taken);
    return record.Report();
  }
  return 0;
}

template <typename T>
int WriteValue(YrAccess* access, YrHelperRecord& record, std::uint32_t field, bool external,
               T value) {
  return LockedWrite(access, record, [&](YrEntityData& data) {
    YrFieldStore store = data.SelectStore(external);
    if constexpr (std::is_same_v<T, YrHandle>) {
      return WriteHandle(record, store, field, value.index);
    } else {
      return store.Write<T>(field, ToElement(value));
    }
  });
}

// Char alone answers -1, with the fallback set all the same; callers of char rely on that.
template <typename T>
int AutoReadValue(const YrHelperRecord& record, std::uint32_t field, bool external, T& out,
                  T fallback) {
  if (!record.data) return -1;
  const YrFieldStore& store = StoreOf(record, external);
  if (store.HasValue(field)) return store.Read<T>(field, out);
  out = fallback;
  return YrKind<T>::kCode == YR_TYPE_CHAR ? -1 : 0;
}

template <typename T>
int AutoWriteValue(YrAccess* access, YrHelperRecord& record, std::uint32_t field, bool external,
                   T value) {
  return LockedWrite(
      access, record, YrOpenTest::kObjectAndData, YrSilent<int>{-1},
      [&](YrEntityData& data) { return data.SelectStore(external).AutoWrite<T>(field, value); });
}

}  // namespace

#define YRDB_DEFINE_READ_WRITE(T)                                                      \
  int YrHelper::YrHelperPimpl::Read(unsigned int field, bool external, T& out) const { \
    return WithRecord(record_, -1, [&](YrHelperRecord& record) {                       \
      return ReadValue<T>(record, field, external, out);                               \
    });                                                                                \
  }                                                                                    \
  int YrHelper::YrHelperPimpl::Write(unsigned int field, bool external, T value) {     \
    return WithRecord(record_, -1, [&](YrHelperRecord& record) {                       \
      return WriteValue<T>(this, record, field, external, value);                      \
    });                                                                                \
  }
YRDB_FOR_EACH_KIND(YRDB_DEFINE_READ_WRITE)
#undef YRDB_DEFINE_READ_WRITE

#define YRDB_DEFINE_AUTO(T)                                                                    \
  int YrHelper::YrHelperPimpl::AutoRead(unsigned int field, bool external, T& out, T fallback) \
      const {                                                                                  \
    return WithRecord(record_, -1, [&](const YrHelperRecord& record) {                         \
      return AutoReadValue<T>(record, field, external, out, fallback);                         \
    });                                                                                        \
  }                                                                                            \
  int YrHelper::YrHelperPimpl::AutoWrite(unsigned int field, bool external, T value) {         \
    return WithRecord(record_, -1, [&](YrHelperRecord& record) {                               \
      return AutoWriteValue<T>(this, record, field, external, value);                          \
    });                                                                                        \
  }
YRDB_FOR_EACH_NUMBER_KIND(YRDB_DEFINE_AUTO)
#undef YRDB_DEFINE_AUTO

}  // namespace TALVOR::KIVAN::DB
