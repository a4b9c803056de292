// The host's net runs and net messages. A run sends the list message (4) to its source; each
// object that it reaches is asked through the method of its class whether it goes into the list,
// and a block passes the message on through its OnNetMsg, a listed group to its members. Then the
// post action runs once, and the run copies or deletes what is listed.
//
// A copy is made whole or not at all: every copy is made and numbered before any is filled, each
// is filled through its source's CopyTo, then told the index map; on a refusal every copy goes
// again. Indices are never reused.

#include "host/orra/net_run.h"

#include <algorithm>
#include <utility>

#include "simhost/control.h"
#include "state.h"

using namespace simhost;

namespace {

constexpr std::uint32_t kIdxMapMsg = 6;  // Any id: the blocks do not look at it.

Session& Current() { return TheHost().session; }

Run* RunOf(const Session& session, const YrObjMsg* msg) {
  for (Run* run : session.runs) {
    if (&run->msg == msg) return run;
  }
  return nullptr;
}

// Holds one level of net-message depth for its scope.
class DepthGuard {
 public:
  explicit DepthGuard(Session& session) : session_(session) { ++session_.message_depth; }
  ~DepthGuard() { --session_.message_depth; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

  bool TooDeep() const {
    if (session_.message_depth <= session_.max_message_depth) return false;
    session_.went_too_deep = true;
    return true;
  }

 private:
  Session& session_;
};

// Makes a run the innermost for its scope.
class RunScope {
 public:
  explicit RunScope(Run& run) {
    run.msg.id = kOmListMsg;
    run.msg.context = &run.context;
    run.msg.list = &run.list;
    run.msg.second_counter = 1;  // So that the message travels on.
    Current().runs.push_back(&run);
  }
  ~RunScope() { Current().runs.pop_back(); }
  RunScope(const RunScope&) = delete;
  RunScope& operator=(const RunScope&) = delete;
};

int PassToMembers(Run& run, int group, YrObjMsg* msg) {
  const Object* head = Find(group);
  if (!head || !run.list.set.Contains(group) || !run.passed_groups.insert(group).second) return 0;
  const std::vector<int> members = head->members();  // A member's answer may change them.
  // The members are about to be met: the context makes room for them at once, rather than
  // growing step by step over a long list.
  run.context.states.reserve(run.context.states.size() + members.size());
  for (int member : members) {
    if (YrOmMsgFn::YrNetMsgIdx(member, msg) != 0) return -1;
  }
  return 0;
}

// The list message at one object of the run.
int Reach(Run& run, int index, Object& object, YrObjMsg* msg) {
  if (object.host_class == kPlainClass) return YrOmAddToList(&run.list, index);
  const auto& methods = Current().methods;
  const auto logged = methods.find({kOmBlockClass, kOmListMsg});
  const YrOmMethodFn method = logged == methods.end() ? nullptr : logged->second;
  YrObjHandle handle{index, &object.record};
  if (!method || method(&handle, msg) != 0) return -1;
  if (object.host_class == kGroupClass) return PassToMembers(run, index, msg);
  const Object* reached = Find(index);  // The method may have deleted it.
  YrDbBaseObj* impl = reached ? reached->impl : nullptr;
  return impl && impl->OnNetMsg(msg) == -1 ? -1 : 0;
}

// Any other net message. A block answers through OnNetMsg (1, travelled far enough, is no
// failure); a group passes it to its members.
int Pass(int index, const Object& object, YrObjMsg* msg) {
  if (object.host_class == kOmBlockClass) {
    return object.impl && object.impl->OnNetMsg(msg) == -1 ? -1 : 0;
  }
  if (object.host_class != kGroupClass) return 0;
  const std::vector<int> members = object.members();
  for (int member : members) {
    if (member != index && YrOmMsgFn::YrNetMsgIdx(member, msg) != 0) return -1;
  }
  return 0;
}

// The walk and the post action; 0 when both went through.
int WalkAndPost(Run& run, int source, YrOmPostFn post) {
  if (!Find(source) || YrOmMsgFn::YrNetMsgIdx(source, &run.msg) != 0) return -1;
  return post && post(&run.msg) != 0 ? -1 : 0;
}

// ---- Copying what a run has listed

Object BlankCopyOf(const Object& source) {
  Object copy;
  copy.host_class = source.host_class;
  copy.inactive = source.inactive;
  copy.block_class = source.block_class;
  copy.CopyExtrasOf(source);
  return copy;
}

// A block's implementation and that of its copy, to be filled from it.
using Twins = std::vector<std::pair<YrDbBaseObj*, YrDbBaseObj*>>;

// Files a copy of each listed object under a new index, blocks with an empty implementation of
// their factory, which `twins` pairs with the source's; nothing else runs until they are filled,
// so the sources need not be looked up again. False when one cannot be made; those made so far
// stay in `run.copies`.
bool MakeCopies(Run& run, Twins& twins) {
  run.copies.reserve(run.list.indices.size());
  run.copy_of.reserve(run.list.indices.size());
  twins.reserve(run.list.indices.size());
  for (int old_index : run.list.indices) {
    const Object* source = Find(old_index);
    if (!source || !CanAddObject()) return false;
    Object copy = BlankCopyOf(*source);
    if (source->host_class == kOmBlockClass) {
      YrDbBaseFac* factory = FactoryOf(*source);
      copy.impl = factory ? factory->Create() : nullptr;
      if (!copy.impl) return false;
    }
    YrDbBaseObj* impl = copy.impl;
    const int new_index = AddObject(std::move(copy));
    if (impl) YrDbBaseObjAccess::SetIndex(impl, new_index);
    run.copies.emplace_back(old_index, new_index);
    run.copy_of.emplace(old_index, new_index);
    if (impl) twins.emplace_back(source->impl, impl);
  }
  return true;
}

bool FillCopies(const Twins& twins) {
  for (const auto& [source, copy] : twins) {
    if (!source || source->CopyTo(copy) != 0) return false;
  }
  return true;
}

// The host maps a group's members itself, and tells each block of the copy the map.
bool RemapCopies(const Run& run) {
  const auto* saved = std::exchange(Current().index_map, &run.copy_of);
  bool remapped = true;
  for (const auto& [old_index, new_index] : run.copies) {
    Object* copy = Find(new_index);
    if (!copy) continue;
    // Asked first, as the mutable view would give every copy extras of its own.
    if (!copy->members().empty()) {
      for (int& member : copy->mutable_members()) YrOmMsgFn::YrOmIdxMap(&member);
    }
    YrObjMsg map_msg;
    map_msg.id = kIdxMapMsg;
    if (copy->impl && copy->impl->OnIdxMap(&map_msg) != 0) remapped = false;
    if (!remapped) break;
  }
  Current().index_map = saved;
  return remapped;
}

void DropCopies(const Run& run) {
  std::vector<int> copies;
  copies.reserve(run.copies.size());
  for (const auto& [old_index, new_index] : run.copies) copies.push_back(new_index);
  DeleteObjects(copies);
}

int CopyListed(Run& run) {
  Twins twins;
  if (MakeCopies(run, twins) && FillCopies(twins) && RemapCopies(run)) return 0;
  DropCopies(run);
  return -1;
}

int DeleteRun(int index, YrOmPostFn post) {
  if (Fails(Call::kNetDelete) || !Find(index)) return -1;
  Run run;
  const RunScope scope(run);
  if (WalkAndPost(run, index, post) != 0) return -1;
  DeleteObjects(run.list.indices);
  return 0;
}

}  // namespace

namespace simhost {

int HostListMethod(YrObjHandle* object, YrObjMsg* msg) {
  return object && msg ? YrOmAddToList(msg->list, object->index) : -1;
}

bool WentTooDeep() { return TheHost().session.went_too_deep; }

void SetMaxMessageDepth(int depth) { Current().max_message_depth = depth; }

int SendIdxMap(int index, const std::map<int, int>& map) {
  Object* block = Find(index, kOmBlockClass);
  if (!block || !block->impl) return -1;
  const std::unordered_map<int, int> lookup(map.begin(), map.end());
  const auto* saved = std::exchange(Current().index_map, &lookup);
  YrObjMsg msg;
  msg.id = kIdxMapMsg;
  const int result = block->impl->OnIdxMap(&msg);
  Current().index_map = saved;
  return result;
}

void SetIdxMapHook(std::function<void()> hook) { Current().index_map_hook = std::move(hook); }

}  // namespace simhost

int YrOmNetCopyBegin(const char*, const char*) { return Fails(Call::kNetCopyBegin) ? -1 : 0; }

int YrOmNetCopyEnd() { return Fails(Call::kNetCopyEnd) ? -1 : 0; }

int YrOmNetCopy(int, YrObjHandle* source, YrObjHandle* copy, YrOmPostFn post) {
  if (Fails(Call::kNetCopy) || !source || !copy) return -1;
  Run run;
  const RunScope scope(run);
  if (WalkAndPost(run, source->index, post) != 0 || CopyListed(run) != 0) return -1;
  const auto made = run.copy_of.find(source->index);
  *copy = YrObjHandle{made == run.copy_of.end() ? -1 : made->second};
  if (Object* object = Find(copy->index)) copy->record = &object->record;
  return 0;
}

int YrOmNetDelIdx(int index) { return DeleteRun(index, nullptr); }

int YrOmNetDelIdxEx(int index, YrOmPostFn post) { return DeleteRun(index, post); }

int YrOmAddToList(YrOmList* list, int index) {
  if (Fails(Call::kAddToList) || !list || !Find(index)) return -1;
  if (list->set.Insert(index)) list->indices.push_back(index);
  return 0;
}

int YrOmMsgFn::YrNetMsgIdx(int index, YrObjMsg* msg) {
  if (Fails(Call::kNetMessage) || !msg) return -1;
  Session& session = Current();
  const DepthGuard depth(session);
  if (depth.TooDeep()) return -1;
  Object* object = Find(index);
  if (!object) return 0;  // Nothing there to pass it to.
  Run* run = msg->id == kOmListMsg ? RunOf(session, msg) : nullptr;
  return run ? Reach(*run, index, *object, msg) : Pass(index, *object, msg);
}

void YrOmMsgFn::YrOmIdxMap(int* index) {
  if (Current().index_map_hook) Current().index_map_hook();
  const std::unordered_map<int, int>* map = Current().index_map;
  if (!map || !index) return;
  const auto found = map->find(*index);
  if (found != map->end()) *index = found->second;
}
