// What the store needs from the host binding above it. Declared here and defined in src/host, so
// that the store includes nothing of the host.

#pragma once

#include <cstdint>
#include <vector>

#include "store/type_key.h"

namespace TALVOR::KIVAN::DB::detail {

// The store failure report: shows "error cae db" and returns -1. While the user has pressed Escape
// it shows nothing and returns 0, so a result of 0 does not prove that an operation took place:
// preset what a read is to fill, and treat it as failed if it stays unset.
int AlertCaeDbError();

// Shows "read error", Escape or not.
void AlertReadError();

// Whether the host is running a net copy or a net delete.
bool IsNetOpInProgress();

// ---- The host's object groups, behind the group-id maps. None of these shows a message; those
// that answer bool answer whether the host did it, and leave their out values alone when not.

// The id of a host object group.
using YrID = std::uint32_t;

bool CreateObjectGroup(YrID& group);  // A new, empty group.
bool InsertIntoObjectGroup(YrID group, std::int32_t index);
bool ListObjectGroup(YrID group, std::vector<std::int32_t>& members);  // In the host's order.
bool FindInObjectGroup(YrID group, std::int32_t index, std::int32_t& position);

// The object index of member n, or 0 when there is none.
std::int32_t NthOfObjectGroup(YrID group, std::uint32_t n);

// 0 also for a group that the host does not know.
std::int32_t ObjectGroupSize(YrID group);

// The type of an object of this library: for an entity that the host keeps under the fallback
// class, the type that the object itself holds. False for any other index.
bool GetObjectType(std::int32_t index, YrTypeKey& key);

}  // namespace TALVOR::KIVAN::DB::detail
