#include "state.h"

#include <limits>

YrOmState WgOm = {0, ""};

namespace simhost {

Host& TheHost() {
  static Host* const host = new Host;
  return *host;
}

Fault& FaultOf(Call call) {
  Faults& faults = TheHost().session.faults;
  const auto number = static_cast<std::size_t>(call);
  if (number >= faults.size()) faults.resize(number + 1);
  return faults[number];
}

bool Fails(Call call) {
  Fault& fault = FaultOf(call);
  ++fault.calls;
  return !fault.failing_calls.empty() && fault.failing_calls.erase(fault.calls) != 0;
}

std::unique_ptr<Part> Activate(std::unique_ptr<Part> part) {
  WgOm = part ? YrOmState{1, part->path.c_str()} : YrOmState{0, ""};
  return std::exchange(TheHost().part, std::move(part));
}

void Discard(std::unique_ptr<Part> part) {
  if (!part) return;
  ReleaseHistory(*part);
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

YrDbBaseFac* LookUpFactory(std::int64_t family, std::int64_t class_key) {
  const auto& factories = TheHost().factories;
  const auto found = factories.find({family, class_key});
  return found == factories.end() ? nullptr : found->second.factory;
}

YrDbBaseObj* MakeCopy(const Object& block, YrDbBaseObj* source) {
  YrDbBaseFac* factory = FactoryOf(block);
  YrDbBaseObj* copy = factory ? factory->Create() : nullptr;
  if (!copy || source->CopyTo(copy) == 0) return copy;
  factory->Delete(copy);
  return nullptr;
}

void ReleaseImplementations(Object& object) {
  YrDbBaseObj* impl = std::exchange(object.impl, nullptr);
  if (!impl) return;
  YrDbBaseObjAccess::SetIndex(impl, -1);
  // Once a plug-in has taken its factory back, freeing the object is its own business.
  if (YrDbBaseFac* factory = FactoryOf(object)) factory->Delete(impl);
}

}  // namespace simhost
