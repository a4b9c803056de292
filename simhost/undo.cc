// The host's undo and redo. A touch keeps the block's state, through its CopyTo, in the step of the
// edit in progress; undoing a step makes each of its states a block's state again, and keeps the
// state it replaces for the redo.
//
// A step is restored whole or not at all: every copy is made before any block changes, and
// whatever CopyTo does to its source (a library object moves its block out of a free object), the
// state ends in a new object of the block's factory.

#include <algorithm>
#include <utility>

#include "simhost/control.h"
#include "state.h"

namespace simhost {
namespace {

History* ActiveHistory() { return TheHost().part ? &TheHost().part->history : nullptr; }

void Release(const Part& part, SavedState& saved) {
  YrDbBaseObj* state = std::exchange(saved.state, nullptr);
  if (!state) return;
  const auto block = part.objects.find(saved.index);
  YrDbBaseFac* factory = block == part.objects.end() ? nullptr : FactoryOf(block->second);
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

bool CanRestore(const Step& step) {
  return !step.empty() && std::all_of(step.begin(), step.end(), [](const SavedState& saved) {
    const Object* block = Find(saved.index, kOmBlockClass);
    return saved.state && block && block->impl && FactoryOf(*block);
  });
}

// The blocks' present states, in the order of the step; empty when one refuses its copy.
Step CopyPresentStates(const Part& part, const Step& step) {
  Step present;
  present.reserve(step.size());
  for (const SavedState& saved : step) {
    const Object& block = *Find(saved.index);
    present.push_back({saved.index, MakeCopy(block, block.impl)});
    if (present.back().state) continue;
    Release(part, present);
    break;
  }
  return present;
}

// Moves each saved state into a new object of its block's factory. On a refusal the states moved
// so far stay in the step, in their new objects, so the step is as good as before.
bool RenewStates(Step& step) {
  for (SavedState& saved : step) {
    const Object& block = *Find(saved.index);
    YrDbBaseObj* renewed = MakeCopy(block, saved.state);
    if (!renewed) return false;
    FactoryOf(block)->Delete(std::exchange(saved.state, renewed));
  }
  return true;
}

// Makes each state of the step its block's implementation, and gives the replaced one back.
void Install(Step& step) {
  for (SavedState& saved : step) {
    Object& block = *Find(saved.index);
    YrDbBaseObjAccess::SetIndex(saved.state, saved.index);
    std::swap(block.impl, saved.state);
    YrDbBaseObjAccess::SetIndex(saved.state, -1);
    FactoryOf(block)->Delete(std::exchange(saved.state, nullptr));
  }
}

// Restores the last step of `from` and files the states it replaced as the last step of `to`.
bool Restore(std::vector<Step>& from, std::vector<Step>& to) {
  Part& part = *TheHost().part;
  if (from.empty() || !CanRestore(from.back())) return false;
  MakeRoomForOneMore(to);
  Step present = CopyPresentStates(part, from.back());
  if (present.empty()) return false;
  if (!RenewStates(from.back())) {
    Release(part, present);
    return false;
  }
  Install(from.back());
  from.pop_back();
  to.push_back(std::move(present));
  return true;
}

}  // namespace

bool SaveBeforeChange(int index, Object& block, YrDbBaseObj* impl) {
  History& history = TheHost().part->history;
  if (block.kept_in_edit == history.edit) return true;
  MakeRoomForOneMore(history.open);
  YrDbBaseObj* state = MakeCopy(block, impl);
  if (!state) return false;
  history.open.push_back({index, state});
  block.kept_in_edit = history.edit;
  Release(*TheHost().part, history.redo);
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

void EndEdit() {
  History* history = ActiveHistory();
  if (!history || history->open.empty()) return;
  history->undo.push_back(std::exchange(history->open, {}));
  ++history->edit;
}

bool Undo() {
  EndEdit();
  History* history = ActiveHistory();
  return history && Restore(history->undo, history->redo);
}

bool Redo() {
  EndEdit();
  History* history = ActiveHistory();
  return history && Restore(history->redo, history->undo);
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
