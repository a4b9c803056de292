// The definition of a field in its two forms: YrFieldDef while a registration class collects it,
// and YrDefaultDesc once the schema registry holds it.

#pragma once

#include <cstdint>

#include "store/kinds.h"
#include "store/payload.h"

namespace TALVOR::KIVAN::DB::detail {

struct YrFieldShape {
  YrType type = YR_TYPE_NONE;
  YrLabel label = YR_LABEL_NONE;
  std::uint32_t count = 0;         // 1 for a single value; a registered group starts with 0.
  std::uint32_t element_size = 0;  // 0 for byte data.
  bool has_value = false;          // Without one, the default is the zero of the kind.
};

struct YrFieldDef : YrFieldShape {
  // By the kind alone, which must be valid.
  YrFieldDef(YrLabel shape, YrType kind);

  // With a number or with bytes as the default.
  template <typename T>
  YrFieldDef(YrLabel shape, T initial) : YrFieldDef(shape, YrKind<T>::kCode) {
    has_value = true;
    if constexpr (kIsData<T>) {
      bytes = ToBytes(initial);
    } else {
      value.Store(initial);
    }
  }

  YrPayload value;
  YrBytes bytes;
};

struct YrDefaultDesc : YrFieldShape {
  // Only with has_value: the number or, for byte data, the address of a string that the registry
  // owns. A handle's default is always the invalid index.
  YrPayload value;
};

}  // namespace TALVOR::KIVAN::DB::detail
