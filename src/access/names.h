// The byte fields that access objects hand out as views of the stored bytes, not as copies: the
// name of every object and the root's version text. And the one way in which a name is written.

#pragma once

#include "store/obj_data.h"
#include "store/system_fields.h"

namespace TALVOR::KIVAN::DB::detail {

// Views the stored bytes until they change; {null, 0} for none. A field that is missing, against
// the kind's defaults, gives {null, 0} and -1 (the store has shown its alert).
inline int ViewStored(const YrBytes* bytes, YrData<char>& out) {
  out = bytes && !bytes->empty()
            ? YrData<char>{bytes->data(), static_cast<unsigned int>(bytes->size())}
            : YrData<char>{nullptr, 0};
  return bytes ? 0 : -1;
}

// The bytes and one NUL, unless they end with one; the store's result.
inline int WriteStoredName(YrObjData& data, YrData<char> name) {
  return data.WriteName(StoredName(ToBytes(name)));
}

}  // namespace TALVOR::KIVAN::DB::detail
