/*
 * Answers what kind of field an id holds, by looking it up in the value map and the group map.
 * Byte data lies in the same maps as the other kinds, so presence alone does not tell them apart
 * and the type code decides. A missing id gives false or the NONE constants, with no alert.
 */
#include "store/field_store.h"

namespace TALVOR::KIVAN::DB::detail {

bool YrFieldStore::HasValue(std::uint32_t id) const {
  const YrValue* value = values().Find(id);
  return value && value->Code() != YR_TYPE_DATA;
}

bool YrFieldStore::HasData(std::uint32_t id) const {
  const YrValue* value = values().Find(id);
  return value && value->Code() == YR_TYPE_DATA;
}

bool YrFieldStore::HasGroup(std::uint32_t id) const {
  const YrGroup* group = groups().Find(id);
  return group && group->Code() != YR_TYPE_DATA;
}

bool YrFieldStore::HasGroupData(std::uint32_t id) const {
  const YrGroup* group = groups().Find(id);
  return group && group->Code() == YR_TYPE_DATA;
}

bool YrFieldStore::HasField(std::uint32_t id) const { return FieldKind(id) != YR_LABEL_NONE; }

YrLabel YrFieldStore::FieldKind(std::uint32_t id) const {
  // A scalar and byte data both count as single.
  if (values().Find(id)) return YR_LABEL_SINGLE;
  return groups().Find(id) ? YR_LABEL_GROUP : YR_LABEL_NONE;
}

YrType YrFieldStore::FieldType(std::uint32_t id) const {
  if (const YrValue* value = values().Find(id)) return value->Code();
  const YrGroup* group = groups().Find(id);
  return group ? group->Code() : YR_TYPE_NONE;
}

void YrFieldMaps::DeepCopyTo(YrFieldMaps& target) const {
  target.values = values.DeepCopy();
  target.groups = groups.DeepCopy();
}

}  // namespace TALVOR::KIVAN::DB::detail
