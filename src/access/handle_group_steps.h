// The changes of a group of handles that keep the refer counts of the objects it lists. A handle
// is counted before it is stored and taken back when the store refuses it; a removed one gives its
// reference back only once it is out of the group, and comes back when the release is refused. So
// no refused step leaves a count raised, and no group lists a handle whose reference is gone.

#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "access/helper_record.h"
#include "store/field_store.h"

namespace TALVOR::KIVAN::DB::detail {

// The index vector of the handle group, or null without a message. Valid until the group changes.
const std::vector<std::int32_t>* HandlesOf(const YrFieldStore& store, std::uint32_t field);

// What a read hands out for a stored index: the handle with its field and owner words.
inline YrHandle HandedOutHandle(const YrHelperRecord& record, std::uint32_t field,
                                std::int32_t index) {
  return {index, -1, static_cast<std::int32_t>(field), record.handle.index};
}

// Each answers the store's result, or the record's report when a read of the group or a reference
// step fails. All run inside a locked write of the record's entity.

// Stores `index` before element `pos`, or at the end without one, with a reference to its object.
int StoreCountedHandle(const YrHelperRecord& record, YrFieldStore store, std::uint32_t field,
                       std::optional<std::uint32_t> pos, std::int32_t index);

// Overwrites element `pos`: the new object gains a reference and the old one loses its. The same
// index again changes nothing.
int WriteCountedHandle(const YrHelperRecord& record, YrFieldStore store, std::uint32_t field,
                       std::uint32_t pos, std::int32_t index);

// Removes element `pos` and gives its reference back.
int RemoveCountedHandle(const YrHelperRecord& record, YrFieldStore store, std::uint32_t field,
                        std::uint32_t pos);

// Empties the group, then gives back the reference of each element from the first, on a copy,
// since each release may delete entities. An object that an earlier release deleted is skipped;
// a refused release puts its element and those after it back.
int ClearCountedHandles(const YrHelperRecord& record, YrFieldStore store, std::uint32_t field);

}  // namespace TALVOR::KIVAN::DB::detail
