/*
 * Switches the active part, files objects in it, and finds the plug-in factories that create and
 * delete block implementations. It all works on the one host that TheHost makes on first use.
 * Activate hands the old part to its caller, and Discard gives a part's implementations back.
 */
#include "state.h"

#include <limits>

YrOmState WgOm = {0, ""};

namespace simhost {

std::unique_ptr<Part> Activate(std::unique_ptr<Part> part) {
  // Set before the move below empties `part`. The path pointer outlasts that move, as the Part
  // itself stays put, but not the Part or a change of its path.
  WgOm = part ? YrOmState{1, part->path.c_str()} : YrOmState{0, ""};
  return std::exchange(TheHost().part, std::move(part));
}

void Discard(std::unique_ptr<Part> part) {
  if (!part) return;
  ReleaseHistory(*part);
  part->objects.ForEach([](Object& object) { ReleaseImplementations(object); });
}

Host* the_host = nullptr;  // Constant-initialised: valid before any constructor runs.

Host& MakeHost() {
  if (!the_host) the_host = new Host;
  return *the_host;
}

// Each number fires once: with {3}, the third call fails and erases the 3.
bool FailsNow(Fault& fault) { return fault.failing_calls.erase(fault.calls) != 0; }

bool CanAddObject() {
  const Part* part = TheHost().part.get();
  // The largest int is never handed out, so the increment in AddObject cannot overflow.
  return part && part->next_index < std::numeric_limits<int>::max();
}

// Room is made in the lists first, so that running out of memory leaves the part as it was.
int AddObject(Object&& object) {
  Part& part = *TheHost().part;
  const int index = part.next_index;
  const bool group = object.host_class == kGroupClass;
  if (group) MakeRoomForOneMore(part.groups);
  object.record.live = 1;
  part.objects.Add(index, std::move(object));
  if (group) part.groups.push_back(index);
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
  // A null copy leaves here too, so below this line both pointers are set.
  if (!copy || source->CopyTo(copy) == 0) return copy;
  factory->Delete(copy);
  return nullptr;
}

void ReleaseImplementations(Object& object) {
  // Cleared before the factory runs, so a second release finds null and does nothing.
  YrDbBaseObj* impl = std::exchange(object.impl, nullptr);
  if (!impl) return;
  YrDbBaseObjAccess::SetIndex(impl, -1);
  // Once a plug-in has taken its factory back, freeing the object is its own business.
  if (YrDbBaseFac* factory = FactoryOf(object)) factory->Delete(impl);
}

}  // namespace simhost
