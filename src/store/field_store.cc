#include "store/field_store.h"

namespace TALVOR::KIVAN::DB::detail {

bool YrFieldStore::HasValue(std::uint32_t id) const {
  const YrValue* value = values_.Find(id);
  return value && value->Code() != YR_TYPE_DATA;
}

bool YrFieldStore::HasData(std::uint32_t id) const {
  const YrValue* value = values_.Find(id);
  return value && value->Code() == YR_TYPE_DATA;
}

bool YrFieldStore::HasGroup(std::uint32_t id) const {
  const YrGroup* group = groups_.Find(id);
  return group && group->Code() != YR_TYPE_DATA;
}

bool YrFieldStore::HasGroupData(std::uint32_t id) const {
  const YrGroup* group = groups_.Find(id);
  return group && group->Code() == YR_TYPE_DATA;
}

bool YrFieldStore::HasField(std::uint32_t id) const { return FieldKind(id) != YR_LABEL_NONE; }

YrLabel YrFieldStore::FieldKind(std::uint32_t id) const {
  if (values_.Find(id)) return YR_LABEL_SINGLE;
  return groups_.Find(id) ? YR_LABEL_GROUP : YR_LABEL_NONE;
}

YrType YrFieldStore::FieldType(std::uint32_t id) const {
  if (const YrValue* value = values_.Find(id)) return value->Code();
  const YrGroup* group = groups_.Find(id);
  return group ? group->Code() : YR_TYPE_NONE;
}

void YrFieldStore::DeepCopyTo(YrFieldStore& target) const {
  target.SetSide(side());
  target.values_ = values_.DeepCopy();
  target.groups_ = groups_.DeepCopy();
}

void YrFieldStore::SnapshotTo(YrFieldStore& target) const {
  target.SetSide(side());
  target.values_ = values_;
  target.groups_ = groups_;
}

}  // namespace TALVOR::KIVAN::DB::detail
