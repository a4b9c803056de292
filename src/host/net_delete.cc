#include "host/net_delete.h"

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "host/index_bridge.h"
#include "host/net_copy.h"
#include "host/net_quotes.h"
#include "host/net_run_scope.h"
#include "host/orra/application.h"
#include "store/system_fields.h"
#include "util/catch_all.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

constexpr int kDeleted = -1;  // A state of the host's context: the object goes into the list.
constexpr char kSharedGroupCaption[] = "task heads is not equal";
constexpr unsigned int kWarningBox = 48;  // Exclamation icon, OK button.

std::int32_t SignedCount(const YrEntityData& data) {
  return static_cast<std::int32_t>(data.ReadRefCount());
}

int List(YrObjHandle* object, YrObjMsg* msg, YrObjEntity* entity, YrOmNetContext& context) {
  if (entity) {
    CollectQuoteRefs(*entity, context.cross_quotes, context.local_quotes);
    NoteListedQuote(object->index, *entity);
  }
  return YrNetOpState::AddToList(object, msg) == 0 ? 0 : -1;
}

// An entity whose own locked write is under way stays, whatever its count: deleting it would pull
// its block from under that write. It counts the references that reach it, as a shared one does.
bool KeepOutIfWritten(YrObjHandle* object, YrObjEntity& entity, int& state) {
  auto& kept_out = YrNetOpState::KeptOut();
  auto kept = kept_out.find(object->index);
  if (kept == kept_out.end()) {
    if (!IsBeingWritten(*entity.GetData())) return false;
    kept = kept_out.emplace(object->index, 0).first;
    SetListFlag(object, 0);
  }
  if (state < 1) YrNetOpState::CountedStates().push_back(object->index);
  state = ++kept->second;
  return true;
}

// A referenced entity goes once the walk has reached it as often as it is referenced.
int CountReference(YrObjHandle* object, YrObjMsg* msg, YrObjEntity& entity, int& state,
                   YrOmNetContext& context) {
  const bool first = state == 0;
  state += 1;
  if (first) {
    SetListFlag(object, 0);
    YrNetOpState::CountedStates().push_back(object->index);
  }
  return state == SignedCount(*entity.GetData()) ? List(object, msg, &entity, context) : 0;
}

// An object met again that is listed already as free, or that is no entity, has nothing to add: the
// first meeting found whether its write was under way, and that does not change during the walk.
int EntityDeleteStep(YrObjHandle* object, YrObjMsg* msg, YrOmNetContext& context) {
  bool first = false;
  int& state = EnterState(context, object->index, first);
  const bool seen = !first;
  if (seen && state < 0) return 0;
  YrObjEntity* entity = EntityOf(object);
  if (!entity) {
    if (seen) return 0;
    if (IsEntityHandle(object)) return -1;
    state = kDeleted;
    return List(object, msg, nullptr, context);
  }
  if (KeepOutIfWritten(object, *entity, state)) return 0;
  // Listed already, as free: reached again through a cycle.
  if (seen && state < 0) return 0;
  if (!seen && IsFreeCount(entity->GetData()->ReadRefCount())) {
    state = kDeleted;
    return List(object, msg, entity, context);
  }
  return CountReference(object, msg, *entity, state, context);
}

int TaskDeleteStep(YrObjHandle* object, YrObjMsg* msg, YrOmNetContext& context) {
  if (context.states.empty()) YrNetOpState::DeleteSource() = object->index;
  bool first = false;
  int& state = EnterState(context, object->index, first);
  const bool seen = !first;
  if (seen && state < 0) return 0;  // Listed at the first meeting, as EntityDeleteStep says.
  YrObjEntity* entity = EntityOf(object);
  const bool shared = entity && (entity->GetData()->ReadFlags() & kGlobalReferable);
  if (entity && KeepOutIfWritten(object, *entity, state)) return 0;
  if (shared) return CountReference(object, msg, *entity, state, context);
  if (seen) return 0;
  state = kDeleted;
  return List(object, msg, entity, context);
}

// The count that a surviving entity keeps: less the references that the deleted objects held, and
// none at all for one that a write kept out of the list with no reference from elsewhere.
bool SurvivingCount(int reached, std::int32_t count, bool kept_out, std::uint32_t& out) {
  if (reached >= 1 && reached < count) {
    out = static_cast<std::uint32_t>(count - reached);
    return true;
  }
  out = 0;
  return kept_out;
}

int LowerCount(int index, int state, bool only_global) {
  YrObjEntity* entity = nullptr;
  if (!GetEntityObj(index, &entity) || !entity->GetData()) return 0;
  YrEntityData& data = *entity->GetData();
  const bool kept_out = YrNetOpState::KeptOut().count(index) != 0;
  if (only_global && !kept_out && !(data.ReadFlags() & kGlobalReferable)) return 0;
  std::uint32_t count = 0;
  if (!SurvivingCount(std::abs(state), SignedCount(data), kept_out, count)) return 0;
  if (entity->ObjTouch() != 0 || data.WriteRefCount(count) != 0) return -1;
  data.GetChangeState().ResetCopies();  // The host was told; the next change tells it again.
  return 0;
}

// Only the entities that the walk counted can lose references: one listed at once as free has no
// count to lower, and a task delete lists its other entities whatever their counts. They are copied
// first, as a touch reaches the host.
int LowerCounts(const YrOmNetContext& context, bool only_global) {
  const auto states =
      CopyStates(context, YrNetOpState::CountedStates(), [](int state) { return state >= 1; });
  for (const auto& [index, state] : states) {
    if (LowerCount(index, state, only_global) != 0) return -1;
  }
  return 0;
}

int ActiveTaskIndex() {
  YrObjRoot* root = nullptr;
  int task = kInvalidIndex;
  if (!OpenRootObj(YrDbRootPart::GetRootCAEIdx(), root)) return task;
  static_cast<const YrRootData*>(root->GetData())->ReadActiveTask(task);
  ReleaseObj(root);
  return task;
}

// One box for each object group of the active task that the walk has reached: deleting it takes
// the task's list of a type with it.
void WarnOfSharedGroups(const YrOmNetContext& context) {
  YrObjTask* task = nullptr;
  const int task_index = ActiveTaskIndex();
  if (!IsValidIndex(task_index) || !OpenTaskObj(task_index, task)) return;
  std::vector<std::uint32_t> modules, types;
  std::vector<YrID> groups;
  task->GetData()->GetObjectGroupMap().ListGroups(modules, types, groups);
  ReleaseObj(task);
  for (YrID group : groups) {
    const int id = static_cast<int>(group);
    if (!context.states.count(id)) continue;
    MessageBoxA(nullptr, std::to_string(id).c_str(), kSharedGroupCaption, kWarningBox);
  }
}

// A failed delete leaves the entity with the one reference that it had before the reset.
void PutBackReset(int index) {
  YrObjEntity* entity = nullptr;
  if (GetEntityObj(index, &entity) && entity->GetData() && entity->GetData()->ReadRefCount() == 0) {
    entity->GetData()->WriteRefCount(1);
  }
}

int DeleteEntity(int index) {
  const YrNetRunFlag deleting(YrNetOpState::delete_in_progress);
  YrObjEntity* entity = nullptr;
  if (!GetEntityObj(index, &entity) || !entity->GetData()) return -1;
  YrEntityData& data = *entity->GetData();
  if (IsBeingWritten(data)) return -1;
  std::uint32_t count = data.ReadRefCount();
  const bool resets =
      count == 1 && (data.ReadFlags() & (kAutoReferable | kGlobalReferable | kReferable));
  if (resets) {
    if (data.WriteRefCount(0) != 0) return -1;
    count = data.ReadRefCount();
  }
  if (!IsFreeCount(count)) return -1;
  const int result = RunNetDelete(index, EntityDeleteMethod, EntityDeletePost);
  if (result != 0 && resets) PutBackReset(index);
  return result;
}

// The task's task quote is detached by the post action, once the walk has gone through, so that a
// delete that fails leaves the task and the cross quotes of its entities linked.
int DeleteTask(int index) {
  const YrNetRunFlag deleting(YrNetOpState::delete_in_progress);
  YrObjHandle handle{index};
  YrObjTask* task = nullptr;
  if (!GetTaskObjByHandle(&handle, &task) || !task->GetData()) return -1;
  return RunNetDelete(index, TaskDeleteMethod, TaskDeletePost);
}

void CleanDeletedTasksQuote() {
  const int index = YrNetOpState::DeleteSource();
  YrObjHandle handle{index};
  YrObjTask* task = nullptr;
  if (!GetTaskObjByHandle(&handle, &task) || !task->GetData()) return;
  int quote = kInvalidIndex;
  task->GetData()->SelectStore(false).AutoRead<int>(kTaskQuoteField, quote, kInvalidIndex);
  CleanTaskQuote(index, quote);
}

}  // namespace

int NetDeleteEntity(int index) {
  return CatchAll(-1, [index] { return DeleteEntity(index); });
}

int NetDeleteTask(int index) {
  return CatchAll(-1, [index] { return DeleteTask(index); });
}

int RunNetDelete(int index, YrOmMethodFn method, YrOmPostFn post) {
  const YrListMethodSwap method_swap(method);
  const YrRunStateScope run_state;
  return YrOmNetDelIdxEx(index, post) == 0 ? 0 : -1;
}

int EntityDeleteMethod(YrObjHandle* object, YrObjMsg* msg) {
  return RunListMethod(object, msg, EntityDeleteStep);
}

int TaskDeleteMethod(YrObjHandle* object, YrObjMsg* msg) {
  return RunListMethod(object, msg, TaskDeleteStep);
}

// The quotes of the deleted entities are detached once the counts are right, and so are the targets
// that stay of the quotes that go; a task delete leaves the local quotes of its entities.
int EntityDeletePost(YrObjMsg* msg) {
  const YrOmNetContext* context = ContextOf(msg);
  if (!context) return -1;
  return CatchAll(-1, [context] {
    WarnOfSharedGroups(*context);
    if (LowerCounts(*context, false) != 0) return -1;
    CleanCrossQuotes(context->cross_quotes);
    CleanLocalQuotes(context->local_quotes);
    DetachTargetsOfGoingQuotes();
    return 0;
  });
}

int TaskDeletePost(YrObjMsg* msg) {
  const YrOmNetContext* context = ContextOf(msg);
  if (!context) return -1;
  return CatchAll(-1, [context] {
    if (LowerCounts(*context, true) != 0) return -1;
    CleanDeletedTasksQuote();
    CleanCrossQuotes(context->cross_quotes);
    DetachTargetsOfGoingQuotes();
    return 0;
  });
}

}  // namespace TALVOR::KIVAN::DB::detail
