#include "host/net_msg.h"

#include <vector>

#include "host/msg_ignore_set.h"
#include "host/net_op_state.h"
#include "host/orra/net_run.h"
#include "host/stored_indices.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

constexpr std::uint32_t kRootSilentFirst = 114, kRootSilentLast = 117;
constexpr std::uint32_t kRootNoGroupsMsgs[] = {25, 40};

using Send = int (*)(int index, YrObjMsg& msg);

// The indices are copied out first, as a send may change the block; into a buffer of the frame's
// own, since the sends of a walk nest once for every object that it reaches.
int SendPart(YrObjData& data, YrIndexPart part, YrObjMsg& msg, Send send) {
  YrIndexBuffer indices;
  if (CopyStoredIndices(data, part, indices) != 0) return -1;
  for (int index : indices) {
    if (send(index, msg) != 0) return -1;
  }
  return 0;
}

// Each part is copied out just before its sends. Apart, so that the frame of a net run's walk,
// which nests once for every object reached, holds one buffer only.
[[gnu::noinline]] int SendPartByPart(YrObjData& data, YrObjMsg& msg, bool with_object_groups) {
  for (YrIndexPart part : kAllIndexParts) {
    if (part == YrIndexPart::kObjectGroups && !with_object_groups) continue;
    if (SendPart(data, part, msg, SendNetMsg) != 0) return -1;
  }
  return 0;
}

// During a net operation the block is only read, so all of its indices are copied at once, before
// the first send, in one buffer.
int SendParts(YrObjData& data, YrObjMsg& msg, bool with_object_groups) {
  YrIndexBuffer all;
  if (!ReadAllStoredIndices(data, with_object_groups, all)) {
    return SendPartByPart(data, msg, with_object_groups);
  }
  for (int index : all) {
    if (SendNetMsg(index, msg) != 0) return -1;
  }
  return 0;
}

bool IsFilteredOut(const YrObj& object, const YrObjMsg& msg) {
  return YrMsgIgnoreSet::GetInstance().Contains(object.GetModule(), object.GetType(), 0, false,
                                                msg.id);
}

bool IsRootSilent(std::uint32_t id) { return id >= kRootSilentFirst && id <= kRootSilentLast; }

bool PassesRootGroups(std::uint32_t id) {
  for (std::uint32_t excluded : kRootNoGroupsMsgs) {
    if (id == excluded) return false;
  }
  return true;
}

}  // namespace

int SendNetMsg(int index, YrObjMsg& msg) { return YrOmMsgFn::YrNetMsgIdx(index, &msg) ? -1 : 0; }

int SendNetMsgOnce(int index, YrObjMsg& msg) {
  if (YrNetOpState::IsVisited(index, msg)) return 0;
  YrNetOpState::MarkVisited(index, msg);
  return SendNetMsg(index, msg);
}

int PropagateEntityMsg(YrObj& object, YrObjMsg& msg) {
  YrObjData* data = object.GetData();
  if (!data) return -1;
  const bool filtered = IsFilteredOut(object, msg);
  for (YrIndexPart part : kAllIndexParts) {
    const bool internal =
        part == YrIndexPart::kInternalHandles || part == YrIndexPart::kInternalHandleGroups;
    if (part == YrIndexPart::kObjectGroups || (internal && filtered)) continue;
    if (SendPart(*data, part, msg, SendNetMsgOnce) != 0) return -1;
  }
  return 0;
}

int PropagateListMsg(YrObj& object, YrObjMsg& msg) {
  const int index = object.GetIdx();
  if (!YrNetOpState::FlagFirstPass(index)) return 0;
  return object.GetData() ? SendParts(*object.GetData(), msg, true) : -1;
}

int PropagateToAll(YrObj& object, YrObjMsg& msg, bool with_object_groups) {
  return object.GetData() ? SendParts(*object.GetData(), msg, with_object_groups) : -1;
}

int YrObjEntity::PropagateNetMsg(YrObjMsg* msg) {
  if (!msg) return -1;
  return msg->id == kOmListMsg ? PropagateListMsg(*this, *msg) : PropagateEntityMsg(*this, *msg);
}

// The root and the tasks pass the list message on once, like an entity: a task reached twice in
// one run would otherwise count its shared entities twice.
int YrObjRoot::PropagateNetMsg(YrObjMsg* msg) {
  if (!msg) return -1;
  if (msg->id == kOmListMsg) return PropagateListMsg(*this, *msg);
  if (IsRootSilent(msg->id)) return 0;
  return PropagateToAll(*this, *msg, PassesRootGroups(msg->id));
}

int YrObjTask::PropagateNetMsg(YrObjMsg* msg) {
  if (!msg) return -1;
  if (msg->id == kOmListMsg) return PropagateListMsg(*this, *msg);
  return PropagateToAll(*this, *msg, true);
}

}  // namespace TALVOR::KIVAN::DB::detail
