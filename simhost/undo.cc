// The host's undo and redo. A touch keeps the block's state, through its CopyTo, in the step of the
// edit in progress; undoing a step makes each of its states a block's state again, and keeps the
// state it replaces for the redo.
//
// The block's object stays: it hands its state to a spare object of its factory, which the redo
// keeps, and takes the kept state from the object that held it, which is then the next spare. So
// a restore makes and destroys one object per factory, not per block, and copies nothing that a
// free object moves. While it hands its state over, the object is no block's (its index is -1),
// so that the library moves its block, and those that held it open learn that it is gone.
//
// A step is restored whole or not at all: when an object refuses, the blocks done so far hand
// their states back, last first, before anything else happens.

#include <algorithm>
#include <new>
#include <utility>

#include "simhost/control.h"
#include "state.h"

namespace simhost {
namespace {

History* ActiveHistory() { return TheHost().part ? &TheHost().part->history : nullptr; }

// The object filed under the index, deleted or not: a deleted block's states go back to its
// factory too.
const Object* AnyObject(const Part& part, int index) { return part.objects.Find(index); }

void Release(const Part& part, SavedState& saved) {
  YrDbBaseObj* state = std::exchange(saved.state, nullptr);
  if (!state) return;
  const Object* block = AnyObject(part, saved.index);
  YrDbBaseFac* factory = block ? FactoryOf(*block) : nullptr;
  if (factory) factory->Delete(state);
}

void Release(const Part& part, Step& step) {
  for (SavedState& saved : step) Release(part, saved);
  step.clear();
}

void Release(const Part& part, std::vector<Step>& steps) {
  for (Step& step : steps) Release(part, step);
  steps.clear();
}

// Runs `reserve`; false when there is no memory for it. A restore makes its room before it
// changes a block, or before the block whose spare needs it, so that it never stops half done.
template <typename Reserve>
bool TryToMakeRoom(Reserve reserve) {
  try {
    reserve();
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool CanRestore(const Step& step) {
  return !step.empty() && std::all_of(step.begin(), step.end(), [](const SavedState& saved) {
    const Object* block = Find(saved.index, kOmBlockClass);
    return saved.state && block && block->impl && FactoryOf(*block);
  });
}

// The block's object gives its state to `spare` and takes the one that `kept` holds. False, with
// the block's state as it was, when either refuses.
bool Exchange(int index, const Object& block, YrDbBaseObj* kept, YrDbBaseObj* spare) {
  YrDbBaseObj* impl = block.impl;
  YrDbBaseObjAccess::SetIndex(impl, -1);
  bool done = impl->CopyTo(spare) == 0;
  if (done && kept->CopyTo(impl) != 0) {
    spare->CopyTo(impl);  // It takes back what it gave a moment ago.
    done = false;
  }
  YrDbBaseObjAccess::SetIndex(impl, index);
  return done;
}

// Objects of a factory that hold no state, for the blocks of a restore. Each factory has at most
// one at a time; a step's blocks come from a few factories.
class Spares {
 public:
  // Null when the factory makes none, or there is no memory to keep it.
  YrDbBaseObj* Take(YrDbBaseFac* factory) {
    const auto found = std::find_if(free_.begin(), free_.end(),
                                    [&](const Spare& spare) { return spare.first == factory; });
    if (found == free_.end()) return Make(factory);
    YrDbBaseObj* spare = found->second;
    free_.erase(found);
    return spare;
  }
  // Never allocates: each factory has at most one spare free, and room for it was made with its
  // first spare.
  void Give(YrDbBaseFac* factory, YrDbBaseObj* spare) { free_.push_back({factory, spare}); }

  // After a restore, the spares left are kept states that no step needs any more.
  void ReleaseLeft() { DeleteAll(free_); }
  // After a refusal the kept states are back in their step, and only the spares made are empty.
  void ReleaseMade() { DeleteAll(made_); }

 private:
  using Spare = std::pair<YrDbBaseFac*, YrDbBaseObj*>;

  YrDbBaseObj* Make(YrDbBaseFac* factory) {
    if (!TryToMakeRoom([&] {
          MakeRoomForOneMore(made_);
          free_.reserve(made_.capacity());
        })) {
      return nullptr;
    }
    YrDbBaseObj* made = factory->Create();
    if (made) made_.push_back({factory, made});
    return made;
  }

  static void DeleteAll(const std::vector<Spare>& spares) {
    for (const auto& [factory, spare] : spares) factory->Delete(spare);
  }

  std::vector<Spare> free_;
  std::vector<Spare> made_;
};

// Restores the last step of `from` and files the states it replaced as the last step of `to`.
bool Restore(std::vector<Step>& from, std::vector<Step>& to) {
  if (from.empty() || !CanRestore(from.back())) return false;
  Step& step = from.back();
  Step present;
  if (!TryToMakeRoom([&] {
        MakeRoomForOneMore(to);
        present.reserve(step.size());
      })) {
    return false;
  }
  Spares spares;
  for (const SavedState& saved : step) {
    const Object& block = *Find(saved.index);
    YrDbBaseFac* factory = FactoryOf(block);
    YrDbBaseObj* spare = spares.Take(factory);
    if (spare && Exchange(saved.index, block, saved.state, spare)) {
      present.push_back({saved.index, spare});
      spares.Give(factory, saved.state);
      continue;
    }
    // Each block done gives its state back to the object that kept it, which is empty again
    // once the blocks after it have given theirs back.
    for (std::size_t i = present.size(); i-- > 0;) {
      Exchange(step[i].index, *Find(step[i].index), present[i].state, step[i].state);
    }
    spares.ReleaseMade();
    return false;
  }
  spares.ReleaseLeft();
  from.pop_back();
  to.push_back(std::move(present));
  return true;
}

}  // namespace

bool SaveBeforeChange(int index, Object& block, YrDbBaseObj* impl) {
  History& history = TheHost().part->history;
  if (block.kept_in_edit() == history.edit) return true;
  history.open.reserve(history.open.size() + 1);
  YrDbBaseObj* state = MakeCopy(block, impl);
  if (!state) return false;
  history.open.push_back({index, state});
  block.kept_in_edit() = history.edit;
  if (!history.redo.empty()) Release(*TheHost().part, history.redo);
  return true;
}

void ForgetSavedStates(Part& part, int index, bool release) {
  IndexSet indices;
  indices.Insert(index);
  ForgetSavedStates(part, indices, release);
}

void ForgetSavedStates(Part& part, const IndexSet& indices, bool release) {
  const auto forget = [&](Step& step) {
    for (SavedState& saved : step) {
      if (!indices.Contains(saved.index)) continue;
      if (release) Release(part, saved);
      saved.state = nullptr;
    }
  };
  forget(part.history.open);
  for (Step& step : part.history.undo) forget(step);
  for (Step& step : part.history.redo) forget(step);
}

void ReleaseHistory(Part& part) {
  Release(part, part.history.open);
  Release(part, part.history.undo);
  Release(part, part.history.redo);
}

namespace {

// False, with the edit still open, when there is no memory to file its step.
bool TryToEndEdit() {
  History* history = ActiveHistory();
  if (!history || history->open.empty()) return true;
  if (!TryToMakeRoom([&] { MakeRoomForOneMore(history->undo); })) return false;
  history->undo.push_back(std::exchange(history->open, {}));
  ++history->edit;
  return true;
}

}  // namespace

void EndEdit() { TryToEndEdit(); }

bool Undo() {
  History* history = ActiveHistory();
  return TryToEndEdit() && history && Restore(history->undo, history->redo);
}

bool Redo() {
  History* history = ActiveHistory();
  return TryToEndEdit() && history && Restore(history->redo, history->undo);
}

std::vector<YrDbBaseObj*> Snapshots(int index) {
  std::vector<YrDbBaseObj*> states;
  History* history = Find(index) ? ActiveHistory() : nullptr;
  if (!history) return states;
  const auto collect = [&](const Step& step) {
    for (const SavedState& saved : step) {
      if (saved.index == index && saved.state) states.push_back(saved.state);
    }
  };
  for (const Step& step : history->undo) collect(step);
  collect(history->open);
  return states;
}

}  // namespace simhost
