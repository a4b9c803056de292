// The operations on whole single fields: scalars and byte data.

#include "store/field_store.h"

#include "store/ranges.h"

namespace TALVOR::KIVAN::DB::detail {

int YrFieldStore::WriteData(std::uint32_t id, const YrBytes& bytes) {
  return EditData(id, [&](YrValue& stored) { return stored.AssignData(bytes); });
}

template <typename T>
int YrFieldStore::AddField(std::uint32_t id, const YrElement<T>& value) {
  if constexpr (!kIsData<T>) {
    if (int result = 0; !CopyValuesForChange(result)) return result;
    if (HasValue(id)) return 0;
  }
  // A scalar beside a group of the same id would hide that group, and its handles with it.
  if (HasField(id) || !IsStorable<T>(value)) return Refuse<T>();
  values().Insert(id, YrValue(YrKind<T>(), value));
  return 0;
}

template <typename T>
int YrFieldStore::AutoWrite(std::uint32_t id, T value) {
  return HasValue(id) ? Write<T>(id, value) : AddField<T>(id, value);
}

#define YRDB_INSTANTIATE(T) \
  template int YrFieldStore::AddField<T>(std::uint32_t, const YrElement<T>&);
YRDB_FOR_EACH_KIND(YRDB_INSTANTIATE)
#undef YRDB_INSTANTIATE

#define YRDB_INSTANTIATE(T) template int YrFieldStore::AutoWrite<T>(std::uint32_t, T);
YRDB_FOR_EACH_NUMBER_KIND(YRDB_INSTANTIATE)
#undef YRDB_INSTANTIATE

}  // namespace TALVOR::KIVAN::DB::detail
