// Turns a registered default into a field of a store.

#include "store/field_store.h"

#include "store/default_desc.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

template <typename T>
YrElement<T> DefaultValue(const YrDefaultDesc& desc) {
  if constexpr (std::is_same_v<T, YrHandle>) {
    return kInvalidIndex;
  } else if constexpr (kIsData<T>) {
    // For byte data the payload holds an address, so the bytes are copied out here and the
    // registry keeps its own string; without a value the default is empty bytes.
    const YrBytes* bytes = desc.has_value ? desc.value.Load<const YrBytes*>() : nullptr;
    return bytes ? *bytes : YrBytes();
  } else {
    return desc.has_value ? desc.value.Load<T>() : T();
  }
}

}  // namespace

bool YrFieldStore::ApplyDefault(std::uint32_t id, const YrDefaultDesc& desc) {
  if (desc.label != YR_LABEL_SINGLE && desc.label != YR_LABEL_GROUP) return false;
  return VisitKind(desc.type, [&](auto kind) {
    using T = typename decltype(kind)::Type;
    // Neither call's result is looked at, so an id that is taken still answers true. A group with
    // count 0 is added empty.
    if (desc.label == YR_LABEL_SINGLE) {
      AddField<T>(id, DefaultValue<T>(desc));
    } else {
      AddGroupFieldFilled<T>(id, DefaultValue<T>(desc), desc.count);
    }
  });
}

}  // namespace TALVOR::KIVAN::DB::detail
