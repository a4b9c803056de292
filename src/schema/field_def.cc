/*
 * Derives a field's shape from its label and kind alone: the element count, the element size and a
 * handle's starting value.
 */
#include "schema/field_def.h"

namespace TALVOR::KIVAN::DB::detail {

YrFieldDef::YrFieldDef(YrLabel shape, YrType kind) {
  type = kind;
  label = shape;
  count = shape == YR_LABEL_SINGLE ? 1 : 0;
  VisitKind(kind, [this](auto traits) {
    using T = typename decltype(traits)::Type;
    element_size = kIsData<T> ? 0 : sizeof(YrElement<T>);
  });
  // A default given through the constructor template is stored after this and replaces it.
  if (kind == YR_TYPE_HANDLE) value.Store(kInvalidIndex);
}

}  // namespace TALVOR::KIVAN::DB::detail
