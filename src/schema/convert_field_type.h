// Carrying the value of one field of an entity into another field of another kind, as a field
// migration asks after the entity has been read from an older part.

#pragma once

#include <cstdint>

#include "store/obj_data.h"

namespace TALVOR::KIVAN::DB::detail {

// Overwrites the single field new_field of the external store with the value of old_field,
// converted to new_field's kind: numbers convert between kinds, a number becomes its text with a
// zero byte, text is parsed as a number, byte data is copied. The old field stays as it is.
//
// Nothing happens when either field is missing, is a group or holds a handle, or when the value
// does not fit: text that is no number or out of range, and a floating-point value that is not a
// number or outside the integer kind's range. Tracking is off meanwhile, so nothing is recorded,
// and back as it was afterwards. Locale-independent; never throws.
void ConvertFieldType(YrEntityData& data, std::uint32_t old_field,
                      std::uint32_t new_field) noexcept;

}  // namespace TALVOR::KIVAN::DB::detail
