// The members that treat a group of handles as a list of distinct objects: unique inserts and
// appends that may move a listed object, adding and removing lists of handles, and reordering.
// Only a handle newly stored by the unique inserts gains a reference; nothing else here changes a
// refer count. All but the reorder decide what to do before they lock, so a call that has nothing
// to do answers 0 even while the entity is locked.

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "access/handle_group_steps.h"
#include "access/write_protocol.h"
#include "yrdb/helper_pimpl.h"

namespace TALVOR::KIVAN::DB {

using namespace detail;

namespace {

using YrIndices = std::vector<std::int32_t>;

const YrFieldStore StoreOf(const YrHelperRecord& record, bool external) {
  return record.data->SelectStore(external);
}

// What a list of handles finds in a group, both against the group as it was: the input positions
// of the handles whose index it lacks, and the group position of the first occurrence of each
// index that it holds, both in input order.
struct YrPartition {
  std::vector<std::uint32_t> absent;
  std::vector<std::uint32_t> found;
};

// The list's distinct indices are sorted and the group is scanned once against them, so the cost
// grows with the group's size times the logarithm of the list's, not with a map of the group.
YrPartition PartitionGroupHandles(const YrIndices& group, const YrHandle* handles,
                                  std::uint32_t count) {
  constexpr std::uint32_t kNotListed = 0xFFFFFFFF;
  YrIndices wanted(count);
  for (std::uint32_t j = 0; j < count; ++j) wanted[j] = handles[j].index;
  std::sort(wanted.begin(), wanted.end());
  wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
  const auto slot = [&](std::int32_t index) {
    const auto at = std::lower_bound(wanted.begin(), wanted.end(), index);
    return at != wanted.end() && *at == index ? at - wanted.begin() : -1;
  };
  std::vector<std::uint32_t> first(wanted.size(), kNotListed);
  for (std::uint32_t pos = 0; pos < group.size(); ++pos) {
    const auto at = slot(group[pos]);
    if (at >= 0 && first[at] == kNotListed) first[at] = pos;
  }
  YrPartition partition;
  for (std::uint32_t j = 0; j < count; ++j) {
    const std::uint32_t pos = first[slot(handles[j].index)];
    if (pos == kNotListed) {
      partition.absent.push_back(j);
    } else {
      partition.found.push_back(pos);
    }
  }
  return partition;
}

// The group with element `from` taken out and put back before position `to` of what remains.
YrIndices Moved(YrIndices indices, std::uint32_t from, std::uint32_t to) {
  const std::int32_t moved = indices[from];
  indices.erase(indices.begin() + from);
  indices.insert(indices.begin() + to, moved);
  return indices;
}

// A move is one reorder: the group never loses the element half way.
int MoveHandle(const YrHelperRecord& record, YrFieldStore store, std::uint32_t field,
               std::uint32_t from, std::uint32_t to) {
  const YrIndices* indices = HandlesOf(store, field);
  if (!indices || from >= indices->size() || to >= indices->size()) return record.Report();
  return store.SwapGroupHandlePos(field, Moved(*indices, from, to)) == 0 ? 0 : record.Report();
}

// `pos` empty: the end. A move to a given position counts it in the group without the element.
int PutUnique(YrAccess* access, YrHelperRecord& record, std::uint32_t field, bool external,
              std::optional<std::uint32_t> pos, std::int32_t index, bool move) {
  if (!record.IsOpen()) return record.Report();
  const YrIndices* indices = HandlesOf(StoreOf(record, external), field);
  if (!indices) return record.Report();
  const auto first = std::find(indices->begin(), indices->end(), index);
  if (first == indices->end()) {
    return LockedWrite(access, record, [&](YrEntityData& data) {
      return StoreCountedHandle(record, data.SelectStore(external), field, pos, index);
    });
  }
  const auto from = static_cast<std::uint32_t>(first - indices->begin());
  const auto last = static_cast<std::uint32_t>(indices->size() - 1);
  const std::uint32_t to = pos.value_or(last);
  if (!move || from == to) return 0;
  return LockedWrite(access, record, [&](YrEntityData& data) {
    if (pos && *pos >= last) return -1;
    return MoveHandle(record, data.SelectStore(external), field, from, to);
  });
}

// Partitions the handles against the group, then runs change(store, partition) on the locked
// entity unless pick(partition) is empty.
template <typename Change>
int ChangeByPartition(YrAccess* access, YrHelperRecord& record, std::uint32_t field, bool external,
                      const YrHandle* handles, std::uint32_t count,
                      std::vector<std::uint32_t> YrPartition::*pick, Change change) {
  if (!record.IsOpen() || (!handles && count != 0)) return record.Report();
  const YrIndices* indices = nullptr;
  if (StoreOf(record, external).ReadHandleGroup(field, indices) != 0 || !indices) {
    return record.Report();
  }
  const YrPartition partition = PartitionGroupHandles(*indices, handles, count);
  if ((partition.*pick).empty()) return 0;
  return LockedWrite(access, record, [&](YrEntityData& data) {
    return change(data.SelectStore(external), partition.*pick);
  });
}

int AppendAbsent(YrAccess* access, YrHelperRecord& record, std::uint32_t field, bool external,
                 const YrHandle* handles, std::uint32_t count) {
  const auto append = [&](YrFieldStore store, const std::vector<std::uint32_t>& absent) {
    for (std::uint32_t j : absent) {
      if (store.PushbackGroup<YrHandle>(field, handles[j].index) != 0) return record.Report();
    }
    return 0;
  };
  return ChangeByPartition(access, record, field, external, handles, count, &YrPartition::absent,
                           append);
}

// From the highest position down, so that no removal moves a position still to be removed.
int EraseFound(YrAccess* access, YrHelperRecord& record, std::uint32_t field, bool external,
               const YrHandle* handles, std::uint32_t count) {
  const auto erase = [&](YrFieldStore store, std::vector<std::uint32_t> found) {
    std::sort(found.begin(), found.end(), std::greater<>());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    for (std::uint32_t pos : found) {
      if (store.EraseGroup(field, pos) != 0) return record.Report();
    }
    return 0;
  };
  return ChangeByPartition(access, record, field, external, handles, count, &YrPartition::found,
                           erase);
}

int Reorder(YrAccess* access, YrHelperRecord& record, std::uint32_t field, bool external,
            const YrHandle* handles, std::uint32_t count) {
  if (!handles && count != 0) return record.Report();
  return LockedWrite(access, record, [&](YrEntityData& data) {
    YrIndices order(count);
    for (std::uint32_t j = 0; j < count; ++j) order[j] = handles[j].index;
    return data.SelectStore(external).SwapGroupHandlePos(field, order);
  });
}

}  // namespace

int YrHelper::YrHelperPimpl::InsertGroupUnique(unsigned int field, bool external, unsigned int pos,
                                               YrHandle handle, bool move) {
  return WithRecord(record_, -1, [&](YrHelperRecord& record) {
    return PutUnique(this, record, field, external, pos, handle.index, move);
  });
}

int YrHelper::YrHelperPimpl::PushbackGroupUnique(unsigned int field, bool external, YrHandle handle,
                                                 bool move) {
  return WithRecord(record_, -1, [&](YrHelperRecord& record) {
    return PutUnique(this, record, field, external, std::nullopt, handle.index, move);
  });
}

int YrHelper::YrHelperPimpl::AddToGroup(unsigned int field, bool external, YrHandle* handles,
                                        unsigned int& count) {
  return WithRecord(record_, -1, [&](YrHelperRecord& record) {
    return AppendAbsent(this, record, field, external, handles, count);
  });
}

int YrHelper::YrHelperPimpl::AddToGroup(unsigned int field, bool external, YrHandle handle) {
  unsigned int one = 1;
  return AddToGroup(field, external, &handle, one);
}

int YrHelper::YrHelperPimpl::EraseFromGroup(unsigned int field, bool external, YrHandle* handles,
                                            unsigned int& count) {
  return WithRecord(record_, -1, [&](YrHelperRecord& record) {
    return EraseFound(this, record, field, external, handles, count);
  });
}

int YrHelper::YrHelperPimpl::SwapGroupHandlePos(unsigned int field, bool external,
                                                const YrHandle* handles, unsigned int count) {
  return WithRecord(record_, -1, [&](YrHelperRecord& record) {
    return Reorder(this, record, field, external, handles, count);
  });
}

}  // namespace TALVOR::KIVAN::DB
