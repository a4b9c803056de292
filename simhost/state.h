// Everything the simulated host holds: the active part, what plug-ins have registered, and the
// settings, logs and faults of the control surface.

#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "host/orra/application.h"
#include "host/orra/blocks.h"
#include "host/orra/net_run.h"
#include "object_table.h"
#include "simhost/control.h"
#include "undo_step.h"

namespace simhost {

// A set of object indices, one bit per index while they are dense enough: a run enters every
// object that it reaches, and a part's indices mostly come one after the other. The bits cover a
// window that starts a little below the first index held, so that a run over the newest objects
// of a large part (a delete of a copy) costs no more than one over the oldest. An index outside
// the window, such as one that a file brought in far beyond the others, goes into a hash set
// instead, so that the bits never take more than a few bytes per index held; the window takes
// over those that it comes to cover. Negative indices are never held.
class IndexSet {
 public:
  bool Contains(int index) const {
    if (index < 0) return false;
    if (InWindow(index)) return bits_[Offset(index)];
    return !far_.empty() && far_.count(index) != 0;
  }
  // False when the index is there already or is negative.
  bool Insert(int index) {
    if (index < 0 || Contains(index)) return false;
    if (size_ == 0 && far_.empty()) base_ = index > kSlack ? index - kSlack : 0;
    if (index >= base_ && !InWindow(index) && Offset(index) < 64 * (size_ + 1) + kSlack) {
      Widen(std::max(2 * bits_.size(), Offset(index) + 1));
    }
    if (InWindow(index)) {
      bits_[Offset(index)] = true;
    } else {
      far_.insert(index);
    }
    ++size_;
    return true;
  }
  bool empty() const { return size_ == 0; }

 private:
  static constexpr int kSlack = 4096;

  bool InWindow(int index) const { return index >= base_ && Offset(index) < bits_.size(); }
  std::size_t Offset(int index) const { return static_cast<std::size_t>(index - base_); }

  void Widen(std::size_t bits) {
    bits_.resize(bits);
    for (auto far = far_.begin(); far != far_.end();) {
      if (!InWindow(*far)) {
        ++far;
        continue;
      }
      bits_[Offset(*far)] = true;
      far = far_.erase(far);
    }
  }

  int base_ = 0;  // The index of the first bit.
  std::vector<bool> bits_;
  std::unordered_set<int> far_;
  std::size_t size_ = 0;
};

}  // namespace simhost

// The list of a net run: the indices that the methods have listed, in order, each once.
struct YrOmList {
  std::vector<int> indices;  // In the order of listing.
  simhost::IndexSet set;     // The same, to find one at once.
};

struct YrDbBaseObjAccess {
  static void SetIndex(YrDbBaseObj* object, int index) { object->index_ = index; }
};

namespace simhost {

constexpr int kPlainClass = 1;
constexpr int kGroupClass = 2;

using ClassKey = std::pair<std::int64_t, std::int64_t>;  // Family, class key.

struct Object {
  YrOmRecord record;
  int index = 0;  // Set by the table that files the object.
  std::int16_t host_class = kPlainClass;
  bool inactive = false;
  // Of a block, beside what resolving its handle reads. The plug-in's factory owns it.
  YrDbBaseObj* impl = nullptr;

  // Of a block: one of the host's classes (see ClassOf), which every block of it shares.
  const ClassKey* block_class = &kNoClass;
  static inline const ClassKey kNoClass = {-1, -1};

  // The edit in whose open step the block's state is kept, or 0: in the record's host word, which
  // is the host's own and otherwise unused.
  std::uint64_t& kept_in_edit() { return record.host_word; }

  // A name, and a group's members: few objects have either, so they are kept apart.
  const std::string& name() const { return extras ? extras->name : kNoExtras.name; }
  const std::vector<int>& members() const { return extras ? extras->members : kNoExtras.members; }
  std::string& mutable_name() { return Extras().name; }
  std::vector<int>& mutable_members() { return Extras().members; }
  void CopyExtrasOf(const Object& source) {
    extras = source.extras ? std::make_unique<ObjectExtras>(*source.extras) : nullptr;
  }

 private:
  struct ObjectExtras {
    std::string name;
    std::vector<int> members;
  };
  static inline const ObjectExtras kNoExtras{};

  ObjectExtras& Extras() {
    if (!extras) extras = std::make_unique<ObjectExtras>();
    return *extras;
  }

  std::unique_ptr<ObjectExtras> extras;
};

struct History {
  std::uint64_t edit = 1;  // The serial number of the edit in progress.
  Step open;               // Of the edit in progress.
  std::vector<Step> undo;  // Oldest first.
  std::vector<Step> redo;  // The next one last.
};

// A part holds an Object per index that it has filed.
static_assert(sizeof(Object) <= 56, "an object of the host takes seven words");

struct Part {
  // A deleted object stays here, no longer live, because handles may still point at its record.
  ObjectTable<Object> objects;
  std::vector<int> groups;  // The indices of the objects that are groups, so that a delete can
                            // take its objects out of every group without a walk over the part.
  int next_index = 1;
  int root_index = -1;
  std::string path;
  History history;
};

struct LoggedFactory {
  YrDbBaseFac* factory;
  YrDbBaseFacRelease release;
};

// One net copy or net delete, from the walk to the copies' remap. Runs nest: a post action may
// start another, which keeps its own context, list and map.
struct Run {
  YrOmNetContext context;
  YrOmList list;
  YrObjMsg msg;
  std::set<int> passed_groups;  // The listed groups that have passed the message to their members.
  // Once the copies are made: old index to new, in the order of the list, and the same to look up.
  std::vector<std::pair<int, int>> copies;
  std::unordered_map<int, int> copy_of;
};

struct Fault {
  int calls = 0;
  std::set<int> failing_calls;
};

// By the number of the call.
constexpr std::size_t kCallKinds = 32;
static_assert(static_cast<std::size_t>(Call::kNetMessage) < kCallKinds, "room for every call");
using Faults = std::array<Fault, kCallKinds>;

// What Reset puts back.
struct Session {
  bool escape = false;
  bool cae_environment = true;
  bool snapshot_at_touch = false;
  int active_bin = 0;
  std::uint32_t time = 0;
  std::string version_text = "2.0";
  std::vector<std::string> alerts;
  std::vector<ShownBox> boxes;
  std::vector<std::string> posted_commands;
  std::map<std::pair<int, std::uint32_t>, YrOmMethodFn> methods = {
      {{kOmBlockClass, kOmListMsg}, &HostListMethod}};
  Faults faults;

  // Net runs, the innermost last, and the depth of the net messages under way.
  std::vector<Run*> runs;
  int message_depth = 0;
  int max_message_depth = kMaxMessageDepth;
  bool went_too_deep = false;
  const std::unordered_map<int, int>* index_map = nullptr;  // What YrOmIdxMap rewrites with.
  std::function<void()> index_map_hook;
};

struct Host {
  std::unique_ptr<Part> part;
  std::map<ClassKey, LoggedFactory> factories;
  // The factory that LookUpFactory found last, as blocks of one class come in runs; emptied
  // whenever a factory is logged or unlogged.
  std::pair<ClassKey, YrDbBaseFac*> last_factory = {{-1, -1}, nullptr};
  std::map<std::string, YrCmdFn> commands;
  Session session;
  // Every class that a block has had, and the one asked for last, as blocks of a class come in
  // runs. A host knows few classes, so they stay for its life, and a part keeps none of its own.
  std::set<ClassKey> block_classes;
  const ClassKey* last_block_class = nullptr;
};

// Never destroyed: a plug-in still calls the host while it unloads. Inline, as nearly every call
// of the host asks for it: a plain pointer, null before the first call makes the host, so that
// the calls of one function share one load of it and no initialisation guard.
extern Host* the_host;
Host& MakeHost();  // Out of line, so that a call's fast path stays lean.
inline Host& TheHost() { return the_host ? *the_host : MakeHost(); }

// The host's own copy of a block class, which stays. Throws std::bad_alloc for a class new to the
// host, with the host as it was.
inline const ClassKey* ClassOf(const ClassKey& key) {
  Host& host = TheHost();
  if (host.last_block_class && *host.last_block_class == key) return host.last_block_class;
  host.last_block_class = &*host.block_classes.insert(key).first;
  return host.last_block_class;
}

inline Fault& FaultOf(Call call) {
  return TheHost().session.faults[static_cast<std::size_t>(call)];
}

// Whether the call just counted is one to fail; out of line, as hardly any call is.
bool FailsNow(Fault& fault);

// Counts a call and tells whether it is to fail. Inline: every value of a part file comes by.
inline bool Fails(Call call) {
  Fault& fault = FaultOf(call);
  ++fault.calls;
  return !fault.failing_calls.empty() && FailsNow(fault);
}

// So that the next push_back cannot throw, at the cost of an amortised constant.
template <typename T>
void MakeRoomForOneMore(std::vector<T>& list) {
  if (list.size() == list.capacity()) list.reserve(std::max<std::size_t>(4, 2 * list.size()));
}

// Makes `part` (or none) the active part and hands back the previous one.
std::unique_ptr<Part> Activate(std::unique_ptr<Part> part);

// Gives the objects of a part that is no longer active back to their factories.
void Discard(std::unique_ptr<Part> part);

// The live object of the active part, or null. Inline, as nearly every call of the host looks an
// object up, most of them in the directory. No object has an index below 1, which spares a free
// object's destructor the search of the map.
inline Object* Find(int index) {
  Part* part = TheHost().part.get();
  if (!part || index < 1) return nullptr;
  Object* object = part->objects.Find(index);
  return object && object->record.live ? object : nullptr;
}
inline Object* Find(int index, int host_class) {
  Object* object = Find(index);
  return object && object->host_class == host_class ? object : nullptr;
}

bool CanAddObject();

// Files the object, moved from, under a new index and returns that. Requires CanAddObject().
int AddObject(Object&& object);

// The factory logged for a class, or null. Unlike YrDbBaseFacGet, never fails on demand.
YrDbBaseFac* LookUpFactory(std::int64_t family, std::int64_t class_key);
void ForgetLastFactory();  // Whenever the logged factories change.
// Inline for the factory found last, as every touch asks.
inline YrDbBaseFac* FactoryOf(const Object& block) {
  const auto& [key, factory] = TheHost().last_factory;
  if (factory && key == *block.block_class) return factory;
  return LookUpFactory(block.block_class->first, block.block_class->second);
}

// A new object of the block's class, filled through `source->CopyTo`; null when either refuses.
YrDbBaseObj* MakeCopy(const Object& block, YrDbBaseObj* source);

// Gives a block's implementation back to its factory. Its states in the undo history stay until
// ForgetSavedStates or the part's end; no step that holds them can be restored once the block is
// deleted.
void ReleaseImplementations(Object& object);

// ---- The undo history (undo.cc)

// Keeps the block's state for the edit in progress, unless the edit has it already. A new edit
// drops what could be redone. False when the block refuses the copy.
bool SaveBeforeChange(int index, Object& block, YrDbBaseObj* impl);

// Drops the block's states from the history: back to the factory when `release`, or forgotten when
// the plug-in has destroyed its objects itself.
void ForgetSavedStates(Part& part, int index, bool release);
void ForgetSavedStates(Part& part, const IndexSet& indices, bool release);

// Deletes the live ones of the objects at once: each goes out of every group in one pass over the
// part, so a run's delete costs what its list and the part hold, not their product.
void DeleteObjects(const std::vector<int>& indices);

// Gives every state of a part's history back to its factory.
void ReleaseHistory(Part& part);

}  // namespace simhost
