#include "state.h"

#include <limits>

YrOmState WgOm = {0, ""};

namespace simhost {

Host& TheHost() {
  static Host* const host = new Host;
  return *host;
}

bool Fails(Call call) {
  Fault& fault = TheHost().session.faults[call];
  return fault.failing_calls.erase(++fault.calls) != 0;
}

std::unique_ptr<Part> Activate(std::unique_ptr<Part> part) {
  WgOm = part ? YrOmState{1, part->path.c_str()} : YrOmState{0, ""};
  return std::exchange(TheHost().part, std::move(part));
}

void Discard(std::unique_ptr<Part> part) {
  if (!part) return;
  for (auto& [index, object] : part->objects) ReleaseImplementations(object);
}

Object* Find(int index) {
  Part* part = TheHost().part.get();
  if (!part) return nullptr;
  const auto found = part->objects.find(index);
  return found != part->objects.end() && found->second.record.live ? &found->second : nullptr;
}

Object* Find(int index, int host_class) {
  Object* object = Find(index);
  return object && object->host_class == host_class ? object : nullptr;
}

bool CanAddObject() {
  const Part* part = TheHost().part.get();
  return part && part->next_index < std::numeric_limits<int>::max();
}

int AddObject(Object object) {
  Part& part = *TheHost().part;
  object.record.live = 1;
  part.objects.emplace(part.next_index, std::move(object));
  return part.next_index++;
}

void ReleaseImplementations(Object& object) {
  std::vector<YrDbBaseObj*> released = std::exchange(object.snapshots, {});
  if (YrDbBaseObj* impl = std::exchange(object.impl, nullptr)) {
    YrDbBaseObjAccess::SetIndex(impl, -1);
    released.push_back(impl);
  }
  // Once a plug-in has taken its factory back, freeing the objects is its own business.
  if (YrDbBaseFac* factory = YrDbBaseFacGet(object.family, object.class_key)) {
    for (YrDbBaseObj* impl : released) factory->Delete(impl);
  }
}

}  // namespace simhost
