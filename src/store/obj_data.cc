#include "store/obj_data.h"

#include "store/system_fields.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

constexpr int kNoPosition = -1;

}  // namespace

const YrBytes* YrObjData::ReadName() const {
  return ReadSystemField<YrData<char>>(kNameField, nullptr);
}

int YrObjData::WriteName(const YrBytes& name) {
  return WriteSystemField<YrData<char>>(kNameField, name);
}

void YrObjData::DeepCopyTo(YrObjData& target) const {
  header_.CopyTo(target.header_);
  tracked_.groups.DeepCopyTo(target.tracked_.groups);
  external_.DeepCopyTo(target.external_);
  internal_.DeepCopyTo(target.internal_);
}

void YrObjData::SnapshotTo(YrObjData& target) const {
  header_.CopyTo(target.header_);
  tracked_.groups.SnapshotTo(target.tracked_.groups);
  external_.SnapshotTo(target.external_);
  internal_.SnapshotTo(target.internal_);
}

const YrBytes* YrRootData::ReadVersionNumCreated() const {
  return ReadSystemField<YrData<char>>(kVersionCreatedField, nullptr);
}

int YrRootData::WriteVersionNumCreated(const YrBytes& version) {
  return WriteSystemField<YrData<char>>(kVersionCreatedField, version);
}

int YrRootData::ReadAllObjects(std::uint32_t module, std::uint32_t type,
                               std::vector<int>& indices) const {
  return object_groups_.GetAll(module, type, indices);
}

int YrRootData::ReadObjectSize(std::uint32_t module, std::uint32_t type) const {
  return object_groups_.GetSize(module, type);
}

int YrRootData::ReadAllTasks(std::vector<int>& indices) const {
  return ReadAllObjects(kBaseModule, kTaskType, indices);
}

int YrRootData::ReadTaskSize() const { return ReadObjectSize(kBaseModule, kTaskType); }

void YrRootData::ReadActiveTask(int& index) const {
  index = kInvalidIndex;
  const int position = ReadActiveTaskIndex();
  if (position >= 0) object_groups_.GetNth(kBaseModule, kTaskType, position, index);
}

int YrRootData::WriteActiveTask(int index) {
  int position = kNoPosition;
  if (index != kInvalidIndex) {
    object_groups_.GetPos(kBaseModule, kTaskType, index, position);
    if (position < 0) return -1;
  }
  return WriteSystemField<int>(kActiveTaskField, position);
}

int YrRootData::ReadActiveTaskIndex() const {
  return ReadSystemField<int>(kActiveTaskField, kNoPosition);
}

int YrRootData::WriteActiveTaskIndex(std::uint32_t position) {
  const auto signed_position = static_cast<int>(position);
  if (signed_position < 0) return WriteSystemField<int>(kActiveTaskField, kNoPosition);
  if (signed_position >= ReadTaskSize()) return -1;
  return WriteSystemField<int>(kActiveTaskField, signed_position);
}

void YrRootData::DeepCopyTo(YrRootData& target) const {
  YrObjData::DeepCopyTo(target);
  object_groups_.DeepCopyTo(target.object_groups_);
}

void YrRootData::SnapshotTo(YrRootData& target) const {
  YrObjData::SnapshotTo(target);
  object_groups_.SnapshotTo(target.object_groups_);
}

}  // namespace TALVOR::KIVAN::DB::detail
