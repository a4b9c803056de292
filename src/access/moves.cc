// The moves of the access object: a handle taken out of a single handle field or a handle group
// and put into another, of this entity or another, with no refer count changed on the way; the
// guard's instance holds it in between. A get keeps its handle in flight only once the field has
// let go of it, and a put takes it out of flight only once the field holds it, so no refused or
// failed step leaves a reference in two places or in none. Whether a store step was made is read
// from the field, since a refusal under Escape answers 0 as a success does.

#include <cstdint>
#include <optional>
#include <vector>

#include "access/handle_group_steps.h"
#include "access/move_flight.h"
#include "access/write_protocol.h"
#include "yrdb/helper_pimpl.h"
#include "yrdb/move_guard.h"

namespace TALVOR::KIVAN::DB {

using namespace detail;

namespace {

using Guard = YrEntityHeplerMoveGuardPr;

// Runs step(store, guard) on the locked entity and the store that `external` picks, after the
// guard's own test, which comes before the lock.
template <typename Step>
int GuardedMove(YrAccess* access, YrHelperRecord& record, Guard* guard, bool external, Step step) {
  if (!guard || !guard->GetEnable()) return record.Report();
  return LockedWrite(access, record,
                     [&](YrEntityData& data) { return step(data.SelectStore(external), *guard); });
}

// The element count of the handle group; none without one.
std::optional<std::size_t> CountOf(const YrFieldStore& store, std::uint32_t field) {
  const std::vector<std::int32_t>* handles = HandlesOf(store, field);
  return handles ? std::optional<std::size_t>(handles->size()) : std::nullopt;
}

// The index that the single handle field holds; none when it cannot be read.
std::optional<std::int32_t> IndexIn(const YrFieldStore& store, std::uint32_t field) {
  std::int32_t index = kInvalidIndex;
  if (store.Read<YrHandle>(field, index) != 0) return std::nullopt;
  return index;
}

int GetFromGroup(const YrHelperRecord& record, YrFieldStore store, Guard& guard,
                 std::uint32_t field, std::uint32_t pos, YrHandle& out) {
  std::int32_t index = kInvalidIndex;
  if (store.FieldType(field) != YR_TYPE_HANDLE ||
      store.ReadGroup<YrHandle>(field, pos, index) != 0) {
    return record.Report();
  }
  out = HandedOutHandle(record, field, index);
  YrTentativeTake take(guard, out);
  if (!take.Held()) return record.Report();
  const std::optional<std::size_t> before = CountOf(store, field);
  const int result = store.EraseGroup(field, pos);
  if (CountOf(store, field) == *before - 1) take.Keep();
  return result;
}

// An empty field gives the invalid index, which then counts as taken out.
int GetFromValue(const YrHelperRecord& record, YrFieldStore store, Guard& guard,
                 std::uint32_t field, YrHandle& out) {
  const std::optional<std::int32_t> index = IndexIn(store, field);
  if (!index) return record.Report();
  out = HandedOutHandle(record, field, *index);
  YrTentativeTake take(guard, out);
  if (!take.Held()) return record.Report();
  if (*index == kInvalidIndex) {
    take.Keep();
    return 0;
  }
  const int result = store.Write<YrHandle>(field, kInvalidIndex);
  if (IndexIn(store, field) == kInvalidIndex) take.Keep();
  return result;
}

// `pos` empty: the end. A refusal of the store answers the store's result without a report of
// this entity, and the handle stays in flight for another put.
int PutToGroup(const YrHelperRecord& record, YrFieldStore store, Guard& guard, std::uint32_t field,
               std::optional<std::uint32_t> pos, std::int32_t index) {
  if (!YrMoveFlight::Holds(guard, index)) return record.Report();
  const std::optional<std::size_t> before = CountOf(store, field);
  const int result = pos ? store.InsertGroup<YrHandle>(field, *pos, index)
                         : store.PushbackGroup<YrHandle>(field, index);
  if (before && CountOf(store, field) == *before + 1) YrMoveFlight::Land(guard, index);
  return result;
}

// Only into a field that names no object, so that no reference is overwritten.
int PutToValue(const YrHelperRecord& record, YrFieldStore store, Guard& guard, std::uint32_t field,
               std::int32_t index) {
  if (IndexIn(store, field) != kInvalidIndex || !YrMoveFlight::Holds(guard, index)) {
    return record.Report();
  }
  if (index == kInvalidIndex) {
    YrMoveFlight::Land(guard, index);
    return 0;
  }
  const int result = store.Write<YrHandle>(field, index);
  if (IndexIn(store, field) == index) YrMoveFlight::Land(guard, index);
  return result;
}

}  // namespace

int YrHelper::YrHelperPimpl::MoveGetFromGroup(YrEntityHeplerMoveGuardPr* guard, unsigned int field,
                                              bool external, unsigned int pos, YrHandle& out) {
  return WithRecord(record_, -1, [&](YrHelperRecord& record) {
    return GuardedMove(this, record, guard, external, [&](YrFieldStore store, Guard& flights) {
      return GetFromGroup(record, store, flights, field, pos, out);
    });
  });
}

int YrHelper::YrHelperPimpl::MoveGetFromValue(YrEntityHeplerMoveGuardPr* guard, unsigned int field,
                                              bool external, YrHandle& out) {
  return WithRecord(record_, -1, [&](YrHelperRecord& record) {
    return GuardedMove(this, record, guard, external, [&](YrFieldStore store, Guard& flights) {
      return GetFromValue(record, store, flights, field, out);
    });
  });
}

int YrHelper::YrHelperPimpl::MoveInsertToGroup(YrEntityHeplerMoveGuardPr* guard, unsigned int field,
                                               bool external, unsigned int pos, YrHandle handle) {
  return WithRecord(record_, -1, [&](YrHelperRecord& record) {
    return GuardedMove(this, record, guard, external, [&](YrFieldStore store, Guard& flights) {
      return PutToGroup(record, store, flights, field, pos, handle.index);
    });
  });
}

int YrHelper::YrHelperPimpl::MovePushbackToGroup(YrEntityHeplerMoveGuardPr* guard,
                                                 unsigned int field, bool external,
                                                 YrHandle handle) {
  return WithRecord(record_, -1, [&](YrHelperRecord& record) {
    return GuardedMove(this, record, guard, external, [&](YrFieldStore store, Guard& flights) {
      return PutToGroup(record, store, flights, field, std::nullopt, handle.index);
    });
  });
}

int YrHelper::YrHelperPimpl::MoveSetToValue(YrEntityHeplerMoveGuardPr* guard, unsigned int field,
                                            bool external, YrHandle handle) {
  return WithRecord(record_, -1, [&](YrHelperRecord& record) {
    return GuardedMove(this, record, guard, external, [&](YrFieldStore store, Guard& flights) {
      return PutToValue(record, store, flights, field, handle.index);
    });
  });
}

}  // namespace TALVOR::KIVAN::DB
