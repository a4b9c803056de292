#include "host/net_copy.h"

#include <utility>
#include <vector>

#include "host/index_bridge.h"
#include "host/net_quotes.h"
#include "host/net_run_scope.h"
#include "store/system_fields.h"
#include "util/catch_all.h"
#include "util/scope_guard.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

constexpr int kCopied = -1;  // A state of the host's context: the object goes into the copy.

void CollectQuotes(const YrObjEntity& entity, YrOmNetContext& context) {
  CollectQuoteRefs(entity, context.cross_quotes, context.local_quotes);
}

int ListObject(YrObjHandle* object, YrObjMsg* msg, int& state) {
  state = kCopied;
  return YrNetOpState::AddToList(object, msg) == 0 ? 0 : -1;
}

// An object met again counts only as a shared entity (state 1 or more): one that goes into the copy
// has given its quotes already, and anything else has nothing to add.
int EntityCopyStep(YrObjHandle* object, YrObjMsg* msg, YrOmNetContext& context) {
  const auto seen = context.states.find(object->index);
  if (seen != context.states.end() && seen->second < 1) return 0;
  YrObjEntity* entity = EntityOf(object);
  if (seen != context.states.end()) {
    if (entity) {
      ++seen->second;
      CollectQuotes(*entity, context);
    }
    return 0;
  }
  const bool is_source = context.states.empty();
  int& state = EnterState(context, object->index);
  if (!entity) return ListObject(object, msg, state);
  CollectQuotes(*entity, context);
  if (!is_source && !IsFreeCount(entity->GetData()->ReadRefCount())) {
    state = 1;
    SetListFlag(object, 0);
    return 0;
  }
  return ListObject(object, msg, state);
}

int TaskCopyStep(YrObjHandle* object, YrObjMsg* msg, YrOmNetContext& context) {
  const auto seen = context.states.find(object->index);
  if (seen != context.states.end() && seen->second < 1) return 0;
  YrObjEntity* entity = EntityOf(object);
  const bool shared = entity && (entity->GetData()->ReadFlags() & kGlobalReferable);
  if (seen != context.states.end()) {
    if (!entity) return 0;
    if (shared) ++seen->second;
    CollectQuotes(*entity, context);
    return 0;
  }
  int& state = EnterState(context, object->index);
  if (shared) {
    state = 1;
    SetListFlag(object, 0);
    return 0;
  }
  if (entity) CollectQuotes(*entity, context);
  return ListObject(object, msg, state);
}

// Reserves a temporary number for every object of the copy, and gives every shared entity the
// references that the copies will hold. The states are copied first: a touch reaches the host.
int ReserveAndRaise(YrOmNetContext& context) {
  const auto states =
      CopyStates(context, YrNetOpState::EnteredStates(), [](int state) { return state != 0; });
  for (const auto& [index, state] : states) {
    if (state == kCopied) YrNetOpState::ReserveTempIdx(index);
    YrObjEntity* entity = nullptr;
    if (state < 1 || !GetEntityObj(index, &entity) || !entity->GetData()) continue;
    if (entity->ObjTouch() != 0) return -1;
    YrEntityData& data = *entity->GetData();
    data.GetChangeState().Begin();
    const std::uint32_t raised = data.ReadRefCount() + static_cast<std::uint32_t>(state);
    if (data.WriteRefCount(raised) != 0) return -1;
    data.GetChangeState().ResetCopies();  // The host was told; the next change tells it again.
  }
  return 0;
}

// An entity copy takes the local quotes of the copied entities along; a task copy takes every
// entity of the task along, quotes included, through the walk.
int RunPost(YrObjMsg* msg, bool takes_quotes) {
  YrOmNetContext* context = ContextOf(msg);
  if (!context) return -1;
  return CatchAll(-1, [&] {
    YrNetOpState::ResetIndexMap();
    if (takes_quotes && TakeLocalQuotesAlong(msg, *context) != 0) return -1;
    return ReserveAndRaise(*context);
  });
}

// The result of a copy whose host run went through: the destination when it is a live block of
// this library, else -1, which no caller takes for an index.
int CopyResult(YrObjHandle& destination) {
  if (!IsValidIndex(destination.index)) return kInvalidIndex;
  if (IsCaeFamilyHandle(&destination) && destination.record && destination.record->live) {
    return destination.index;
  }
  if (YrOmUpdHandle_Bin(&destination) == 0 && IsCaeFamilyHandle(&destination)) {
    return destination.index;
  }
  return kInvalidIndex;
}

struct GuardExitCopyEnd {
  void operator()() const { YrOmNetCopyEnd(); }
};

int CopyInside(int index, YrOmMethodFn method, YrOmPostFn post) {
  return CatchAll(-1, [&] {
    const YrNetRunFlag copying(YrNetOpState::copy_in_progress);
    const YrScopeGuard<GuardExitCopyEnd> session([] { YrOmNetCopyBegin("", ""); },
                                                 GuardExitCopyEnd());
    return RunNetCopy(index, method, post);
  });
}

}  // namespace

int NetCopyEntity(int index) { return CopyInside(index, EntityCopyMethod, EntityCopyPost); }

int NetCopyTask(int index) { return CopyInside(index, TaskCopyMethod, TaskCopyPost); }

int RunNetCopy(int source, YrOmMethodFn method, YrOmPostFn post) {
  YrObjectManager::SetActiveBin(1);
  YrObjHandle from{source};
  YrObjHandle destination;
  {
    const YrListMethodSwap method_swap(method);
    const YrRunStateScope run_state;
    if (YrOmNetCopy(0, &from, &destination, post) != 0) return kInvalidIndex;
    if (IsEntityHandle(&destination)) {
      FixCopiedEntity(&destination);
    } else if (IsTaskHandle(&destination)) {
      FixCopiedTask(&destination);
    }
  }
  return CopyResult(destination);
}

int EntityCopyMethod(YrObjHandle* object, YrObjMsg* msg) {
  return RunListMethod(object, msg, EntityCopyStep);
}

int TaskCopyMethod(YrObjHandle* object, YrObjMsg* msg) {
  return RunListMethod(object, msg, TaskCopyStep);
}

int EntityCopyPost(YrObjMsg* msg) { return RunPost(msg, true); }

int TaskCopyPost(YrObjMsg* msg) { return RunPost(msg, false); }

void FixCopiedEntity(YrObjHandle* copy) {
  YrObjEntity* entity = EntityOf(copy);
  if (!entity) return;
  YrEntityData& data = *entity->GetData();
  data.GetChangeState().Begin();
  data.WriteRefCount(0);
  data.GetChangeState().ResetCopies();
  RepairCopiedQuotes();
}

// The task is one of the copies, whose task quote the repair drops with every other copy's.
void FixCopiedTask(YrObjHandle* copy) {
  YrObjTask* task = nullptr;
  if (!GetTaskObjByHandle(copy, &task) || !task->GetData()) return;
  RepairCopiedQuotes();
}

// A field that is absent, or not an int, names no quote: one read tells both.
void CollectQuoteRefs(const YrObjEntity& entity, std::unordered_set<int>& cross_quotes,
                      std::unordered_set<int>& local_quotes) {
  const YrFieldStore& internal = entity.GetData()->SelectStore(false);
  int quote = kInvalidIndex;
  if (internal.Read<int>(kCrossQuoteField, quote) == 0 && quote != kInvalidIndex) {
    cross_quotes.insert(quote);
  }
  quote = kInvalidIndex;
  if (internal.Read<int>(kLocalQuoteField, quote) == 0 && quote != kInvalidIndex) {
    local_quotes.insert(quote);
  }
}

}  // namespace TALVOR::KIVAN::DB::detail
