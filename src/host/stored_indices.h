// The object indices that a data block stores, in the six parts that net messages and index maps
// go through: geometry groups, object groups, then the single handles and the handle groups of the
// external store and of the internal one.

#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "store/obj_data.h"
#include "util/index_buffer.h"

namespace TALVOR::KIVAN::DB::detail {

enum class YrIndexPart {
  kGeomGroups,
  kObjectGroups,  // Root and task blocks only; empty for an entity.
  kExternalHandles,
  kExternalHandleGroups,
  kInternalHandles,
  kInternalHandleGroups,
};

inline constexpr YrIndexPart kAllIndexParts[] = {
    YrIndexPart::kGeomGroups,      YrIndexPart::kObjectGroups,
    YrIndexPart::kExternalHandles, YrIndexPart::kExternalHandleGroups,
    YrIndexPart::kInternalHandles, YrIndexPart::kInternalHandleGroups,
};

// Appends a copy of the part's indices, by ascending key and in element order (a group id as a
// signed index). The collector's copy-on-write runs first, and its copy is taken out of the change
// record before this returns, so that neither the copy nor a send that follows counts as a change
// of the user's. -1 when the collector fails; under Escape, 0 with what it had collected.
int CopyStoredIndices(YrObjData& data, YrIndexPart part, std::vector<int>& out);
int CopyStoredIndices(YrObjData& data, YrIndexPart part, YrIndexBuffer& out);

// While a net operation runs, when the collectors take no copy-on-write step and a block is merely
// read: appends the indices of every part, in the order above, the object groups only when
// `with_object_groups`, and returns true. False, with nothing appended, outside a net operation.
bool ReadAllStoredIndices(const YrObjData& data, bool with_object_groups, YrIndexBuffer& out);

// Rewrites in place every index of the part for which `map` gives a new one. The addresses that the
// collector hands out are used at once, with no call to the host in between, so nothing can take
// a snapshot that shares them or move them meanwhile; while a net operation runs, when the
// collectors take no copy-on-write step, what a snapshot shares is copied first all the same.
// 0, or -1 when the collector fails.
int RewriteStoredIndices(YrObjData& data, YrIndexPart part,
                         const std::function<bool(int old_index, int& new_index)>& map);

}  // namespace TALVOR::KIVAN::DB::detail
