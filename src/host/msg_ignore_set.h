// The net messages that the entities of a type do not pass on through their internal handle fields.
// Modules fill the set through YrMsgFilter.

#pragma once

#include <cstdint>
#include <set>
#include <tuple>

#include "util/process_wide.h"

namespace TALVOR::KIVAN::DB::detail {

// An entry holds for all fields of its type, so the field id plays no part. The set has no flagged
// entries: Insert refuses one, and Erase and Contains find none.
class YrMsgIgnoreSet {
 public:
  using Id = std::uint32_t;

  static YrMsgIgnoreSet& GetInstance() { return YrProcessWide<YrMsgIgnoreSet>::Get(); }

  bool Insert(Id module, Id type, Id /*field*/, bool flag, Id msg_id) {
    if (!flag) keys_.emplace(module, type, msg_id);
    return !flag;
  }

  void Erase(Id module, Id type, Id /*field*/, bool flag, Id msg_id) {
    if (!flag) keys_.erase({module, type, msg_id});
  }

  bool Contains(Id module, Id type, Id /*field*/, bool flag, Id msg_id) const {
    return !flag && keys_.count({module, type, msg_id}) != 0;
  }

 private:
  std::set<std::tuple<Id, Id, Id>> keys_;
};

}  // namespace TALVOR::KIVAN::DB::detail
