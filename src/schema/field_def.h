// The definition of a field while a registration class collects it. Once the schema registry holds
// it, it is a YrDefaultDesc ("store/default_desc.h").

#pragma once

#include "store/default_desc.h"
#include "store/kinds.h"
#include "store/payload.h"

namespace TALVOR::KIVAN::DB::detail {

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

}  // namespace TALVOR::KIVAN::DB::detail
