// The data block that holds all of one object's data: header, change state, group-id maps and the
// two field stores. Entities, the root and tasks each have their kind, with its system fields.

#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "store/change_state.h"
#include "store/data_header.h"
#include "store/field_store.h"
#include "store/group_id_map.h"
#include "store/system_fields.h"
#include "util/slab_heap.h"
#include "util/try_mutex.h"

namespace TALVOR::KIVAN::DB::detail {

// The system fields come from the registered defaults; the accessors here never create one. Writers
// return the field store's result.
class YrObjData {
 public:
  YRDB_SLAB_ALLOCATED  // One per object, and one more per snapshot.

  virtual ~YrObjData() = default;

  YrDataHeader& Header() { return header_; }
  const YrDataHeader& Header() const { return header_; }
  YrChangeState& GetChangeState() { return tracked_.state; }
  YrGeomGroupMap& GetGeomGroupMap() { return tracked_.groups; }
  const YrGeomGroupMap& GetGeomGroupMap() const { return tracked_.groups; }

  // The external store has the fields that the type registers, the internal one the system fields.
  // A view, valid while the block lives; the const one only reads.
  YrFieldStore SelectStore(bool external) {
    return {external ? external_ : internal_, static_cast<YrSide>(external), &tracked_.state};
  }
  const YrFieldStore SelectStore(bool external) const {
    return const_cast<YrObjData*>(this)->SelectStore(external);
  }

  // Valid until the name changes; null, after the store failure report, when there is none.
  const YrBytes* ReadName() const;
  int WriteName(const YrBytes& name);

 protected:
  YrObjData(const YrDataHeader& header, bool tracking) : tracked_(tracking), header_(header) {}
  // What SnapshotTo gives a new tracked block, made in one step: the host takes a snapshot at the
  // first touch of every block that an edit changes.
  YrObjData(const YrObjData& shared, YrSnapshotTag tag)
      : tracked_(shared.tracked_, tag),
        internal_(shared.internal_, tag),
        external_(shared.external_, tag),
        header_(shared.header_) {}

  // The target keeps its own change state.
  void DeepCopyTo(YrObjData& target) const;
  void SnapshotTo(YrObjData& target) const;

  template <typename T>
  YrReadOut<T> ReadSystemField(std::uint32_t id, YrReadOut<T> fallback) const {
    SelectStore(false).Read<T>(id, fallback);
    return fallback;
  }
  template <typename T>
  int WriteSystemField(std::uint32_t id, const YrElement<T>& value) {
    return SelectStore(false).Write<T>(id, value);
  }

 private:
  // The internal maps right after the change state: a refer count raised on a block that nothing
  // else has brought into the cache reads the two, and so mostly finds them in one cache line.
  YrTrackedGeomGroups tracked_;
  YrFieldMaps internal_;
  YrFieldMaps external_;
  YrDataHeader header_;
};

// Each kind has a constructor for a known type, one for a block that a record or a copy fills, and
// one for a snapshot.

class YrEntityData final : public YrObjData {
 public:
  YrEntityData(std::uint32_t module, std::uint32_t type, std::uint16_t version, bool tracking)
      : YrObjData({YrObjKind::kEntity, module, type, version}, tracking) {}
  explicit YrEntityData(bool tracking) : YrObjData(YrDataHeader(YrObjKind::kEntity), tracking) {}
  // A snapshot, tracked and with a change state of its own; see SnapshotTo.
  YrEntityData(const YrEntityData& shared, YrSnapshotTag tag) : YrObjData(shared, tag) {}

  // Writers try it and fail when it is held; readers never take it.
  YrTryMutex& GetMutex() { return mutex_; }

  // A missing field reads as 0. Here, as every net operation asks an entity's flags and counts.
  std::uint32_t ReadRefCount() const { return ReadSystemField<unsigned>(kRefCountField, 0); }
  std::uint32_t ReadFlags() const { return ReadSystemField<unsigned>(kFlagsField, 0); }
  std::uint32_t ReadTimestamp() const { return ReadSystemField<unsigned>(kTimestampField, 0); }
  int WriteRefCount(std::uint32_t count) {
    return WriteSystemField<unsigned>(kRefCountField, count);
  }
  int WriteFlags(std::uint32_t flags) { return WriteSystemField<unsigned>(kFlagsField, flags); }
  int WriteTimestamp(std::uint32_t time) {
    return WriteSystemField<unsigned>(kTimestampField, time);
  }

  void DeepCopyTo(YrEntityData& target) const { YrObjData::DeepCopyTo(target); }
  void SnapshotTo(YrEntityData& target) const { YrObjData::SnapshotTo(target); }

 private:
  YrTryMutex mutex_;
};

// Made for every entity and for every snapshot of one.
static_assert(sizeof(YrEntityData) <= 80, "an entity's block fits ten words");

// Serves tasks as well.
class YrRootData : public YrObjData {
 public:
  YrRootData(std::uint32_t module, std::uint32_t type, std::uint16_t version, bool tracking)
      : YrRootData({YrObjKind::kRoot, module, type, version}, tracking) {}
  explicit YrRootData(bool tracking) : YrRootData(YrDataHeader(YrObjKind::kRoot), tracking) {}
  YrRootData(const YrRootData& shared, YrSnapshotTag tag)
      : YrObjData(shared, tag), object_groups_(shared.object_groups_, &GetChangeState(), tag) {}

  YrObjectGroupMap& GetObjectGroupMap() { return object_groups_; }
  const YrObjectGroupMap& GetObjectGroupMap() const { return object_groups_; }

  // The product version that made the root; like the name.
  const YrBytes* ReadVersionNumCreated() const;
  int WriteVersionNumCreated(const YrBytes& version);

  // The object lists, one per type; see YrObjectGroupMap.
  int AddObject(int index) { return object_groups_.AddObject(index); }
  int ReadAllObjects(std::uint32_t module, std::uint32_t type, std::vector<int>& indices) const;
  int ReadObjectSize(std::uint32_t module, std::uint32_t type) const;
  int ReadAllTasks(std::vector<int>& indices) const;
  int ReadTaskSize() const;

  // The active task, by its object index or by its position in the task list; -1 is none.
  void ReadActiveTask(int& index) const;
  int WriteActiveTask(int index);
  int ReadActiveTaskIndex() const;
  int WriteActiveTaskIndex(std::uint32_t position);

  void DeepCopyTo(YrRootData& target) const;
  void SnapshotTo(YrRootData& target) const;

 protected:
  YrRootData(const YrDataHeader& header, bool tracking) : YrObjData(header, tracking) {}

 private:
  YrObjectGroupMap object_groups_{&GetChangeState()};
};

class YrTaskData final : public YrRootData {
 public:
  YrTaskData(std::uint32_t module, std::uint32_t type, std::uint16_t version, bool tracking)
      : YrRootData({YrObjKind::kTask, module, type, version}, tracking) {}
  explicit YrTaskData(bool tracking) : YrRootData(YrDataHeader(YrObjKind::kTask), tracking) {}
  YrTaskData(const YrTaskData& shared, YrSnapshotTag tag) : YrRootData(shared, tag) {}
};

template <typename Data>
std::unique_ptr<Data> MakeData(std::uint32_t module, std::uint32_t type, std::uint16_t version,
                               bool tracking) {
  return std::make_unique<Data>(module, type, version, tracking);
}
inline constexpr auto MakeEntityData = &MakeData<YrEntityData>;
inline constexpr auto MakeRootData = &MakeData<YrRootData>;
inline constexpr auto MakeTaskData = &MakeData<YrTaskData>;

}  // namespace TALVOR::KIVAN::DB::detail
