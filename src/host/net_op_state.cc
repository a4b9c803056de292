#include "host/net_op_state.h"

#include "store/host_hooks.h"
#include "util/process_wide.h"

namespace TALVOR::KIVAN::DB::detail {

bool IsNetOpInProgress() {
  return YrNetOpState::copy_in_progress || YrNetOpState::delete_in_progress;
}

YrNetOpState::IndexStates& YrNetOpState::AddedSet() {
  struct Added : IndexStates {};
  return YrProcessWide<Added>::Get();
}

YrNetOpState::Propagation& YrNetOpState::VisitGuard() { return YrProcessWide<Propagation>::Get(); }

void YrNetOpState::MarkVisited(int index, const YrObjMsg& msg) {
  Propagation& current = VisitGuard();
  if (!current.Includes(msg)) {
    if (index != current.last_index) current = Propagation();
    current.messages.insert(&msg);
    current.ids.insert(msg.id);
  }
  current.visited.insert(index);
  current.last_index = index;
}

bool YrNetOpState::IsVisited(int index, const YrObjMsg& msg) {
  const Propagation& current = VisitGuard();
  return current.Includes(msg) && current.visited.count(index) != 0;
}

}  // namespace TALVOR::KIVAN::DB::detail
