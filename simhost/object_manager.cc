/*
 * Answers calls on objects, names, groups and message methods out of the host's state. An object
 * is looked up by its index with Find, and a missing one gives -1, an empty name or a zero size. A
 * group is itself an object, of kGroupClass, whose members are indices; the calls that read one go
 * through ReadMembers, so they fail alike.
 */
#include "host/orra/object_manager.h"

#include <algorithm>

#include "host/orra/messages.h"
#include "host/orra/net_run.h"
#include "state.h"

using namespace simhost;

namespace {

Object* Resolve(YrObjHandle* handle) {
  Object* object = Find(handle->index);
  // When kFillRecord fails, the record stays as it was but the object is still returned, so the
  // callers go on as usual.
  if (object && !Fails(Call::kFillRecord)) handle->record = &object->record;
  return object;
}

const std::vector<int>* ReadMembers(int group) {
  const Object* object = Find(group, kGroupClass);
  return !Fails(Call::kGroupRead) && object ? &object->members() : nullptr;
}

}  // namespace

int YrOmObjClass(YrObjHandle* handle) {
  if (Fails(Call::kObjectClass)) return -1;
  const Object* object = Resolve(handle);
  return object ? object->host_class : -1;
}

int YrOmUpdHandle_Bin(YrObjHandle* handle) {
  // Fails is asked first, so a failing call leaves the handle untouched.
  return !Fails(Call::kUpdateHandle) && Resolve(handle) ? 0 : -1;
}

int OmUpdHandle(YrObjHandle* handle) { return Resolve(handle) ? 0 : -1; }

int YrOmObjIsInactive(const YrObjHandle* handle) {
  const Object* object = Find(handle->index);
  // An index with no object counts as inactive.
  return !object || object->inactive ? 1 : 0;
}

const char* YrOmNameGet(const YrObjHandle* object) {
  const Object* found = Fails(Call::kNameGet) ? nullptr : Find(object->index);
  return found ? found->name().c_str() : "";
}

int YrOmNameLen(const YrObjHandle* object) {
  const Object* found = Fails(Call::kNameLength) ? nullptr : Find(object->index);
  return found ? static_cast<int>(found->name().size()) : 0;
}

int YrOmNameSet(const YrObjHandle* object, const char* text) {
  Object* found = Fails(Call::kNameSet) ? nullptr : Find(object->index);
  // Null is refused here, as a std::string cannot be assigned from it; an empty text clears the
  // name.
  if (!found || !text) return -1;
  found->mutable_name() = text;
  return 0;
}

int YrOmObjGrpHeadCreate(int* group) {
  if (Fails(Call::kGroupCreate) || !CanAddObject()) return -1;
  Object head;
  head.host_class = kGroupClass;
  *group = AddObject(std::move(head));
  return 0;
}

int YrOmObjGrpIns(int group, int index) {
  Object* head = Find(group, kGroupClass);
  // The member must exist already, as a part file naming a missing one is refused on reading.
  // Repeats are kept.
  if (Fails(Call::kGroupInsert) || !head || !Find(index)) return -1;
  head->mutable_members().push_back(index);
  return 0;
}

int YrOmObjGrpGet(int group, std::vector<int>* members) {
  const std::vector<int>* stored = ReadMembers(group);
  if (!stored) return -1;
  *members = *stored;
  return 0;
}

int YrOmObjGrpElemPos(int group, int index, int* position) {
  const std::vector<int>* members = ReadMembers(group);
  if (!members) return -1;
  // The first match counts, from 0: among members 7, 9, 7, index 7 is at 0. Without a match,
  // `position` is not written.
  const auto found = std::find(members->begin(), members->end(), index);
  if (found == members->end()) return -1;
  *position = static_cast<int>(found - members->begin());
  return 0;
}

int YrOmObjGrpNth(int group, int n) {
  const std::vector<int>* members = ReadMembers(group);
  // Members 4, 9 give 9 for n = 1 and 0 for n = 2; no object has index 0.
  return members && n >= 0 && n < static_cast<int>(members->size()) ? (*members)[n] : 0;
}

int YrOmObjGrpSize(int group) {
  const std::vector<int>* members = ReadMembers(group);
  return members ? static_cast<int>(members->size()) : 0;
}

void YrObjectManager::SetActiveBin(int bin) { TheHost().session.active_bin = bin; }

// Answers 0 even for a pair never set, whose entry the [] look-up creates.
int YrOmMsgFn::GetMethodFn(int host_class, std::uint32_t msg_id, YrOmMethodFn* method) {
  *method = TheHost().session.methods[{host_class, msg_id}];
  return 0;
}

int YrOmMsgFn::SetMethodFn(int host_class, std::uint32_t msg_id, YrOmMethodFn method) {
  TheHost().session.methods[{host_class, msg_id}] = method;
  return 0;
}
