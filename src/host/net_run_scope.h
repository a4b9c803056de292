// What every net copy and net delete of the library holds for its length: its in-progress flag,
// the library's method for the list message in place of the host's, and a run state of its own.
// Each is given back when the run ends, whichever way, so a run nested in another (a post action
// may start one) leaves the outer run's flag, method and state as it found them. Also the tests
// that the methods of both runs make of what they reach.

#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "host/index_bridge.h"
#include "host/net_op_state.h"
#include "host/orra/messages.h"
#include "host/orra/net_run.h"
#include "util/catch_all.h"

namespace TALVOR::KIVAN::DB::detail {

class YrNetRunFlag {
 public:
  explicit YrNetRunFlag(bool& flag) : flag_(flag), outer_(flag) { flag_ = true; }
  ~YrNetRunFlag() { flag_ = outer_; }
  YrNetRunFlag(const YrNetRunFlag&) = delete;
  YrNetRunFlag& operator=(const YrNetRunFlag&) = delete;

 private:
  bool& flag_;
  bool outer_;
};

class YrListMethodSwap {
 public:
  explicit YrListMethodSwap(YrOmMethodFn method) {
    YrOmMsgFn::GetMethodFn(kOmBlockClass, kOmListMsg, &saved_);
    YrOmMsgFn::SetMethodFn(kOmBlockClass, kOmListMsg, method);
  }
  ~YrListMethodSwap() { YrOmMsgFn::SetMethodFn(kOmBlockClass, kOmListMsg, saved_); }
  YrListMethodSwap(const YrListMethodSwap&) = delete;
  YrListMethodSwap& operator=(const YrListMethodSwap&) = delete;

 private:
  YrOmMethodFn saved_ = nullptr;
};

// The run starts with an empty added-to-list map and index map, and its own are dropped at its end.
class YrRunStateScope {
 public:
  YrRunStateScope() : outer_(YrNetOpState::TakeRunState()) {}
  ~YrRunStateScope() { YrNetOpState::PutBackRunState(std::move(outer_)); }
  YrRunStateScope(const YrRunStateScope&) = delete;
  YrRunStateScope& operator=(const YrRunStateScope&) = delete;

 private:
  YrNetOpState::RunState outer_;
};

// The state of the index in the host's map, entered as 0 when absent; `entered` tells which. A map
// that must grow grows fourfold: a walk that has come this far mostly goes on, and each growth
// moves every entry, which lies wherever the heap had room.
inline int& EnterState(YrOmNetContext& context, int index, bool& entered) {
  auto& states = context.states;
  if (states.size() + 1 > states.max_load_factor() * states.bucket_count()) {
    states.reserve(4 * (states.size() + 1));
  }
  const auto [at, added] = states.try_emplace(index, 0);
  if (added) YrNetOpState::EnteredStates().push_back(index);
  entered = added;
  return at->second;
}
inline int& EnterState(YrOmNetContext& context, int index) {
  bool entered = false;
  return EnterState(context, index, entered);
}

// The (index, state) pairs of the host's map whose state `keep` accepts, copied out, as a touch
// reaches the host. `listed` are the indices to look at, when the library entered every key of the
// map; else the whole map is read.
template <typename Keep>
std::vector<std::pair<int, int>> CopyStates(const YrOmNetContext& context,
                                            const std::vector<int>& listed, Keep keep) {
  std::vector<std::pair<int, int>> states;
  if (YrNetOpState::EnteredStates().size() == context.states.size()) {
    bool found_all = true;
    for (int index : listed) {
      const auto found = context.states.find(index);
      found_all = found != context.states.end();
      if (!found_all) break;
      if (keep(found->second)) states.emplace_back(index, found->second);
    }
    if (found_all) return states;
    states.clear();
  }
  for (const auto& entry : context.states) {
    if (keep(entry.second)) states.push_back(entry);
  }
  return states;
}

// Referenced by no field, or owned by one (the count is 0xFFFFFFFF).
inline bool IsFreeCount(std::uint32_t count) { return count == 0 || count == 0xFFFFFFFF; }

// Asks for the lines of the block's maps that the rest of the object's step and its passing on of
// the message read. On a walk that jumps across the part each is a miss, and met one after the
// other each costs a round trip to memory; asked for together they come in at once. Only the block
// itself is read here, so the first lines of each array are asked for whatever its size: a
// prefetch past an array's end costs nothing and cannot fault. Always inline: a call that only
// prefetches has no effect that the compiler can see, and it drops the call.
[[gnu::always_inline]] inline void PrefetchLines(const void* first, std::uintptr_t lines) {
  constexpr std::uintptr_t kLine = 64;
  const auto address = reinterpret_cast<std::uintptr_t>(first);
  if (address == 0) return;
  for (std::uintptr_t i = 0; i < lines; ++i) {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(reinterpret_cast<const void*>(address + i * kLine));
#endif
  }
}
[[gnu::always_inline]] inline void PrefetchWalkedParts(const YrObjData* data) {
  if (!data) return;
  PrefetchLines(data->SelectStore(false).Values().begin().address(), 2);  // The system fields.
  PrefetchLines(data->SelectStore(true).Values().begin().address(), 3);   // The type's, for their handles.
  PrefetchLines(data->GetGeomGroupMap().Entries().begin().address(), 1);
}

// The entity that the handle names, with its block; null for anything else. The step that asks
// goes on to read the block's maps, and so does the entity's passing on of the message.
inline YrObjEntity* EntityOf(YrObjHandle* handle) {
  YrObjEntity* entity = ReachedEntity(handle);
  if (entity) PrefetchWalkedParts(entity->GetData());
  return entity;
}

// Whether a locked write of the entity is under way; its block must then stay.
inline bool IsBeingWritten(YrEntityData& data) { return data.GetMutex().is_held(); }

// The context of the host's message; null when the host sent none.
inline YrOmNetContext* ContextOf(YrObjMsg* msg) { return msg ? msg->context : nullptr; }

// Runs a method's step for the object that the host has reached. An object that the library has
// listed already in this run has nothing to add, whichever run it is: the step is not asked, and
// nothing that it would look at (the host's state map, the block) is read again long after the
// walk passed it.
template <typename Step>
int RunListMethod(YrObjHandle* object, YrObjMsg* msg, Step step) {
  YrOmNetContext* context = ContextOf(msg);
  if (!object || !context) return -1;
  if (YrNetOpState::HasIdx(YrNetOpState::AddedSet(), object->index)) return 0;
  return CatchAll(-1, [&] { return step(object, msg, *context); });
}

// Sets the list flag of the host's record, when the host has filled the pointer.
inline void SetListFlag(YrObjHandle* handle, int value) {
  if (handle && handle->record) handle->record->list_flag = value;
}

}  // namespace TALVOR::KIVAN::DB::detail
