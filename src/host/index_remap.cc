#include "host/index_remap.h"

#include <utility>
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

// Each distinct index of a part with the one that the host gives it. A part holds few indices as a
// rule, which a scan finds at once; a long handle group gets a table for the look-ups.
class IndexMapping {
 public:
  explicit IndexMapping(std::size_t indices) : use_table_(indices > kScanned) {
    if (use_table_) table_.reserve(indices);
  }

  void Add(int old_index, int new_index) {
    if (use_table_) {
      table_.emplace(old_index, new_index);
    } else {
      pairs_->emplace_back(old_index, new_index);
    }
    changes_ = changes_ || old_index != new_index;
  }

  const int* Find(int old_index) {
    if (use_table_) return table_.FindValue(old_index);
    for (const auto& [from, to] : *pairs_) {
      if (from == old_index) return &to;
    }
    return nullptr;
  }

  bool Changes() const { return changes_; }

 private:
  static constexpr std::size_t kScanned = 16;

  bool use_table_;
  YrScratch<std::vector<std::pair<int, int>>> pairs_;
  YrIndexTable<int> table_;
  bool changes_ = false;
};

// Asks the host for the new index of each distinct index of the part, before anything is
// rewritten: the host is called only here, so the rewrite that follows runs with nothing between
// the collector and the stores.
void PlanPart(const std::vector<int>& indices, IndexMapping& mapping) {
  for (int index : indices) {
    if (mapping.Find(index)) continue;
    int mapped = index;
    RemapStoredIdx(mapped);
    mapping.Add(index, mapped);
  }
}

// A part whose indices all stay is not rewritten: collecting them has taken the copy-on-write
// step and its marks back already.
int RemapPart(YrObjData& data, YrIndexPart part) {
  YrScratch<std::vector<int>> indices;
  const int collected = CopyStoredIndices(data, part, *indices);
  IndexMapping mapping(indices->size());
  PlanPart(*indices, mapping);
  if (collected != 0) return -1;
  if (!mapping.Changes()) return 0;
  return RewriteStoredIndices(data, part, [&mapping](int old_index, int& new_index) {
    const int* found = mapping.Find(old_index);
    if (!found) return false;
    new_index = *found;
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
