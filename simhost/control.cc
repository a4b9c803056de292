/*
 * Lets a test play the user and the application by changing the state that the simulated host's
 * calls read. Deletion is the involved part: it takes the objects' implementations first, then
 * clears what still refers to them, namely saved states, the root and group members. The Take
 * functions empty their log as they return it, so each entry is seen once.
 */
#include "simhost/control.h"

#include <algorithm>

#include "state.h"

namespace simhost {

void Reset() {
  // The part goes first, so whatever its discarding runs still meets the old session.
  DropPart();
  TheHost().session = Session();
}

// The new part is already active when the old one is discarded.
void NewPart() { Discard(Activate(std::make_unique<Part>())); }

void DropPart() { Discard(Activate(nullptr)); }

int AddHostObject(const std::string& name) {
  Object object;
  object.mutable_name() = name;
  return CanAddObject() ? AddObject(std::move(object)) : -1;
}

void DeleteObject(int index) { DeleteObjects({index}); }

void DeleteObjects(const std::vector<int>& indices) {
  IndexSet deleted;
  for (int index : indices) {
    Object* object = Find(index);
    if (!object) continue;
    object->record.live = 0;
    ReleaseImplementations(*object);
    deleted.Insert(index);
  }
  // Also covers having no part, which the next line would dereference.
  if (deleted.empty()) return;

  Part& part = *TheHost().part;
  ForgetSavedStates(part, deleted, /*release=*/true);
  if (deleted.Contains(part.root_index)) part.root_index = -1;
  for (int group : part.groups) {
    if (deleted.Contains(group)) continue;  // Gone itself: nothing reads its members again.
    std::vector<int>& members = part.objects.Find(group)->mutable_members();
    // The other members keep their order: deleting 7 from {4, 7, 9} leaves {4, 9}.
    members.erase(std::remove_if(members.begin(), members.end(),
                                 [&](int member) { return deleted.Contains(member); }),
                  members.end());
  }
}

void SetInactive(int index, bool inactive) {
  if (Object* object = Find(index)) object->inactive = inactive;
}

void SetSnapshotAtTouch(bool on) { TheHost().session.snapshot_at_touch = on; }

std::vector<std::string> TakeAlerts() { return std::exchange(TheHost().session.alerts, {}); }

std::vector<ShownBox> TakeMessageBoxes() { return std::exchange(TheHost().session.boxes, {}); }

void SetEscape(bool pressed) { TheHost().session.escape = pressed; }

void SetTime(std::uint32_t time) { TheHost().session.time = time; }

void SetVersionText(const std::string& text) { TheHost().session.version_text = text; }

void SetCaeEnvironment(bool inside) { TheHost().session.cae_environment = inside; }

int ActiveBin() { return TheHost().session.active_bin; }

bool HasCommand(const std::string& name) { return TheHost().commands.count(name) != 0; }

int RunPostedCommands() {
  int ran = 0;
  // The queue is swapped out before the first command runs, so a command posted by a running one
  // waits for the next call. Names no longer registered are dropped uncounted.
  for (const std::string& name : std::exchange(TheHost().session.posted_commands, {})) {
    if (!HasCommand(name)) continue;
    TheHost().commands.at(name)();
    ++ran;
  }
  return ran;
}

std::vector<std::int64_t> LoggedClassKeys(std::int64_t family) {
  std::vector<std::int64_t> keys;
  for (const auto& [key, logged] : TheHost().factories) {
    if (key.first == family) keys.push_back(key.second);
  }
  return keys;
}

void FailCall(Call call, int nth) {
  Fault& fault = FaultOf(call);
  // Counted from the calls made so far: after 3 calls, nth 2 marks call 5. Several marks can wait
  // at once.
  fault.failing_calls.insert(fault.calls + nth);
}

int CallCount(Call call) { return FaultOf(call).calls; }

}  // namespace simhost
