// Reads and changes of group fields, element by element, through an entity's access object. Each
// member is one template over the value kinds; groups of handles keep their refer counts through
// "access/handle_group_steps.h".

#include <algorithm>
#include <optional>
#include <utility>

#include "access/handle_group_steps.h"
#include "access/write_protocol.h"
#include "yrdb/helper_pimpl.h"

namespace TALVOR::KIVAN::DB {

using namespace detail;

namespace {

template <typename T>
constexpr bool kIsHandle = YrKind<T>::kCode == YR_TYPE_HANDLE;

const YrFieldStore StoreOf(const YrHelperRecord& record, bool external) {
  return record.data->SelectStore(external);
}

template <typename T>
int ReadElement(YrHelperRecord& record, std::uint32_t field, bool external, std::uint32_t index,
                T& value) {
  if (!record.data) return record.Report();
  const YrFieldStore& store = StoreOf(record, external);
  if constexpr (kIsData<T>) {
    const auto read = [&](const YrBytes*& bytes) {
      return store.ReadGroup<T>(field, index, bytes);
    };
    return KeepRead(record.buffers, value, read, [&] { return record.Report(); });
  } else if constexpr (kIsHandle<T>) {
    std::int32_t stored = kInvalidIndex;
    if (store.ReadGroup<T>(field, index, stored) != 0) return record.Report();
    value = HandedOutHandle(record, field, stored);
    return 0;
  } else {
    return store.ReadGroup<T>(field, index, value);
  }
}

// Handles and byte data are built one by one; byte data into buffers that the record keeps.
template <typename T>
void CopyOut(YrHelperRecord& record, std::uint32_t field, const YrContainer<T>& elements,
             T* values) {
  if constexpr (kIsData<T>) {
    for (const YrBytes& bytes : elements) *values++ = record.buffers.Keep(bytes);
  } else if constexpr (kIsHandle<T>) {
    for (std::int32_t index : elements) *values++ = HandedOutHandle(record, field, index);
  } else {
    std::copy(elements.begin(), elements.end(), values);
  }
}

// `count` is 0 when this is called, and stays so on every failure.
template <typename T>
int ReadElements(YrHelperRecord& record, std::uint32_t field, bool external, T* values,
                 std::uint32_t capacity, unsigned int& count) {
  if (!record.data || (!values && capacity != 0)) return record.Report();
  const YrContainer<T>* elements = nullptr;
  if (StoreOf(record, external).ReadGroupAll<T>(field, elements) != 0 || !elements) {
    return record.Report();
  }
  if (elements->size() > capacity) return record.Report();
  CopyOut<T>(record, field, *elements, values);
  count = static_cast<unsigned int>(elements->size());
  return 0;
}

enum class YrElementChange { kWrite, kInsert, kPushback };

template <YrElementChange change, typename T>
int ChangeElement(YrAccess* access, YrHelperRecord& record, std::uint32_t field, bool external,
                  std::uint32_t pos, const T& value) {
  return LockedWrite(access, record, [&](YrEntityData& data) {
    YrFieldStore store = data.SelectStore(external);
    if constexpr (kIsHandle<T>) {
      if constexpr (change == YrElementChange::kWrite) {
        return WriteCountedHandle(record, store, field, pos, value.index);
      }
      const bool insert = change == YrElementChange::kInsert;
      return StoreCountedHandle(record, store, field,
                                insert ? std::optional<std::uint32_t>(pos) : std::nullopt,
                                value.index);
    } else {
      const YrElement<T> element = ToElement(value);
      if constexpr (change == YrElementChange::kWrite) {
        return store.WriteGroup<T>(field, pos, element);
      } else if constexpr (change == YrElementChange::kInsert) {
        return store.InsertGroup<T>(field, pos, element);
      } else {
        return store.PushbackGroup<T>(field, element);
      }
    }
  });
}

bool IsHandleKind(const YrFieldStore& store, std::uint32_t field) {
  return store.FieldType(field) == YR_TYPE_HANDLE;
}

int PopbackElement(const YrHelperRecord& record, YrFieldStore store, std::uint32_t field) {
  if (!IsHandleKind(store, field)) return store.PopbackGroup(field);
  std::uint32_t size = 0;
  if (store.ReadGroupSize(field, size) != 0 || size == 0) return record.Report();
  return RemoveCountedHandle(record, store, field, size - 1);
}

// Runs remove(record, store) on the locked entity.
template <typename Remove>
int RemoveElements(YrAccess* access, YrHelperRecord& record, bool external, Remove remove) {
  return LockedWrite(access, record, [&](YrEntityData& data) {
    return remove(record, data.SelectStore(external));
  });
}

}  // namespace

#define YRDB_DEFINE_GROUP_ACCESS(T)                                                               \
  int YrHelper::YrHelperPimpl::ReadGroup(unsigned int field, bool external, unsigned int index,   \
                                         T& value) const {                                        \
    return WithRecord(record_, -1, [&](YrHelperRecord& record) {                                  \
      return ReadElement<T>(record, field, external, index, value);                               \
    });                                                                                           \
  }                                                                                               \
  int YrHelper::YrHelperPimpl::ReadGroupAll(unsigned int field, bool external, T* values,         \
                                            unsigned int& count) const {                          \
    const unsigned int capacity = std::exchange(count, 0u);                                       \
    return WithRecord(record_, -1, [&](YrHelperRecord& record) {                                  \
      return ReadElements<T>(record, field, external, values, capacity, count);                   \
    });                                                                                           \
  }                                                                                               \
  int YrHelper::YrHelperPimpl::WriteGroup(unsigned int field, bool external, unsigned int index,  \
                                          T value) {                                              \
    return WithRecord(record_, -1, [&](YrHelperRecord& record) {                                  \
      return ChangeElement<YrElementChange::kWrite>(this, record, field, external, index, value); \
    });                                                                                           \
  }                                                                                               \
  int YrHelper::YrHelperPimpl::InsertGroup(unsigned int field, bool external, unsigned int pos,   \
                                           T value) {                                             \
    return WithRecord(record_, -1, [&](YrHelperRecord& record) {                                  \
      return ChangeElement<YrElementChange::kInsert>(this, record, field, external, pos, value);  \
    });                                                                                           \
  }                                                                                               \
  int YrHelper::YrHelperPimpl::PushbackGroup(unsigned int field, bool external, T value) {        \
    return WithRecord(record_, -1, [&](YrHelperRecord& record) {                                  \
      return ChangeElement<YrElementChange::kPushback>(this, record, field, external, 0, value);  \
    });                                                                                           \
  }
YRDB_FOR_EACH_KIND(YRDB_DEFINE_GROUP_ACCESS)
#undef YRDB_DEFINE_GROUP_ACCESS

int YrHelper::YrHelperPimpl::ReadGroupSize(unsigned int field, bool external,
                                           unsigned int& size) const {
  return WithRecord(record_, -1, [&](const YrHelperRecord& record) {
    if (!record.data) return record.Report();
    return StoreOf(record, external).ReadGroupSize(field, size);
  });
}

int YrHelper::YrHelperPimpl::EraseGroup(unsigned int field, bool external, unsigned int pos) {
  return WithRecord(record_, -1, [&](YrHelperRecord& record) {
    return RemoveElements(this, record, external, [&](const YrHelperRecord& r, YrFieldStore s) {
      return IsHandleKind(s, field) ? RemoveCountedHandle(r, s, field, pos)
                                     : s.EraseGroup(field, pos);
    });
  });
}

int YrHelper::YrHelperPimpl::PopbackGroup(unsigned int field, bool external) {
  return WithRecord(record_, -1, [&](YrHelperRecord& record) {
    return RemoveElements(this, record, external, [&](const YrHelperRecord& r, YrFieldStore s) {
      return PopbackElement(r, s, field);
    });
  });
}

int YrHelper::YrHelperPimpl::ClearGroup(unsigned int field, bool external) {
  return WithRecord(record_, -1, [&](YrHelperRecord& record) {
    return RemoveElements(this, record, external, [&](const YrHelperRecord& r, YrFieldStore s) {
      return IsHandleKind(s, field) ? ClearCountedHandles(r, s, field) : s.ClearGroup(field);
    });
  });
}

}  // namespace TALVOR::KIVAN::DB
