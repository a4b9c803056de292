// The object lists of the root and of tasks as the helpers hand them out: an array of handles that
// the caller provides, and its count.

#pragma once

#include <cstddef>
#include <vector>

#include "store/obj_data.h"
#include "yrdb/handle.h"

namespace TALVOR::KIVAN::DB::detail {

using Members = std::vector<int>;

// Writes the handles that list(data, members) finds into `out`, which holds `count` of them, and
// sets `count` to the number written. A list longer than that, and an array that is null while
// `count` promises room, are reported; then nothing is written and `count` stays.
template <typename Record, typename List>
int ListObjects(const Record& record, YrHandle* out, unsigned int& count, List list) {
  return record.Read([&](const YrRootData& data) {
    if (!out && count != 0) return record.Report();
    Members members;
    if (list(data, members) != 0 || members.size() > count) return record.Report();
    for (std::size_t i = 0; i < members.size(); ++i) out[i] = YrIdxToHandle(members[i]);
    count = static_cast<unsigned int>(members.size());
    return 0;
  });
}

}  // namespace TALVOR::KIVAN::DB::detail
