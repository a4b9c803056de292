// The default of a registered field or property, as the schema registry holds it and as
// YrFieldStore::ApplyDefault turns it into a field.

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

struct YrDefaultDesc : YrFieldShape {
  // Only with has_value: the number or, for byte data, the address of a string that the registry
  // owns. A handle's default is always the invalid index.
  YrPayload value;
};

}  // namespace TALVOR::KIVAN::DB::detail
