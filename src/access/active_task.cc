#include "access/active_task.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

int WritePosition(YrRootRecord& root, int position) {
  return root.Change([&](YrRootData& data) {
    return data.WriteActiveTaskIndex(static_cast<std::uint32_t>(position));
  });
}

}  // namespace

// Without data both reads are reported: the count is the report's result and the position none.
int FitActiveTask(YrRootRecord& root) {
  const int count = root.Read([](const YrRootData& data) { return data.ReadTaskSize(); });
  int position = kInvalidIndex;
  root.Read([&](const YrRootData& data) {
    position = data.ReadActiveTaskIndex();
    return 0;
  });
  if (count == 0) return WritePosition(root, kInvalidIndex);
  if (count > position) return 0;
  return WritePosition(root, count - 1);
}

}  // namespace TALVOR::KIVAN::DB::detail
