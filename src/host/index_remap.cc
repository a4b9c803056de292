#include "host/index_remap.h"

#include <vector>

#include "host/index_bridge.h"
#include "host/net_op_state.h"
#include "host/obj.h"
#include "host/orra/messages.h"
#include "host/stored_indices.h"
#include "util/index_table.h"
#include "util/scratch.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

using IndexMapping = YrIndexTable<int>;

// Asks the host for the new index of each distinct index of the part, before anything is
// rewritten: the host is called only here, so the rewrite that follows runs with nothing between
// the collector and the stores.
int PlanPart(YrObjData& data, YrIndexPart part, IndexMapping& mapping) {
  YrScratch<std::vector<int>> indices;
  const int result = CopyStoredIndices(data, part, *indices);
  mapping.reserve(indices->size());
  for (int index : *indices) {
    if (mapping.count(index)) continue;
    int mapped = index;
    RemapStoredIdx(mapped);
    mapping[index] = mapped;
  }
  return result;
}

int RemapPart(YrObjData& data, YrIndexPart part) {
  IndexMapping mapping;
  if (PlanPart(data, part, mapping) != 0) return -1;
  return RewriteStoredIndices(data, part, [&mapping](int old_index, int& new_index) {
    const auto found = mapping.find(old_index);
    if (found == mapping.end()) return false;
    new_index = found->second;
    return true;
  });
}

}  // namespace

void RemapStoredIdx(int& index) {
  const YrIdxClass kind = ClassifyIdx(index);
  if (kind != kCaeObject) {
    YrOmMsgFn::YrOmIdxMap(&index);
    return;
  }
  if (!YrNetOpState::HasIdx(YrNetOpState::GetIndexMap(), index)) return;
  const int old_index = index;
  YrOmMsgFn::YrOmIdxMap(&index);
  if (!YrNetOpState::IsMappedNew(index)) YrNetOpState::MapIndex(old_index, index);
}

int YrObj::RemapIndices(YrObjMsg*) {
  if (!data_) return -1;
  YrNetOpState::MapCopy(this);
  for (YrIndexPart part : kAllIndexParts) {
    if (RemapPart(*data_, part) != 0) return -1;
  }
  return 0;
}

}  // namespace TALVOR::KIVAN::DB::detail
