#include "state.h"

#include <limits>

YrOmState WgOm = {0, ""};

namespace simhost {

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
  Object* object = part->last_found.second;
  if (!object || part->last_found.first != index) {
    const auto found = part->objects.find(index);
    if (found == part->objects.end()) return nullptr;
    object = &found->second;
    part->last_found = {index, object};
  }
  return object->record.live ? object : nullptr;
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
  if (object.host_class == kGroupClass) part.groups.push_back(part.next_index);
  part.objects.emplace(part.next_index, std::move(object));
  return part.next_index++;
}

YrDbBaseFac* LookUpFactory(std::int64_t family, std::int64_t class_key) {
  Host& host = TheHost();
  const ClassKey key = {family, class_key};
  if (host.last_factory.second && host.last_factory.first == key) return host.last_factory.second;
  const auto found = host.factories.find(key);
  if (found == host.factories.end()) return nullptr;
  host.last_factory = {key, found->second.factory};
  return found->second.factory;
}

void ForgetLastFactory() { TheHost().last_factory = {{-1, -1}, nullptr}; }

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
