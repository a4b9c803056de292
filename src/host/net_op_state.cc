/*
 * Keeps the books of a net copy or delete, and apart from them a process-wide guard that stops an
 * ordinary message from visiting an index twice. AddToList enters an object, and FlagFirstPass
 * then lets it pass the list message on once. For a copy, ReserveTempIdx numbers each old index
 * before MapIndex or MapCopy can pair it with a new one. ResetIndexMap has to come before all of
 * these pairings and notes, since it drops them together.
 */
#include "host/net_op_state.h"

#include "host/orra/net_run.h"
#include "store/host_hooks.h"
#include "util/process_wide.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

// Marks a reserved object whose copy has no index yet; FindNewIdx hands it out as -1.
constexpr std::uint32_t kUnknownNew = 0xFFFFFFFF;

std::uint32_t Key(int index) { return static_cast<std::uint32_t>(index); }

}  // namespace

bool IsNetOpInProgress() {
  return YrNetOpState::copy_in_progress || YrNetOpState::delete_in_progress;
}

YrNetOpState::IndexMap& YrNetOpState::GetIndexMap() { return Run().index_map; }

std::unordered_map<int, int>& YrNetOpState::KeptOut() { return Run().kept_out; }

std::vector<int>& YrNetOpState::GoingQuotes() { return Run().going_quotes; }

int& YrNetOpState::DeleteSource() { return Run().delete_source; }

std::vector<int>& YrNetOpState::EnteredStates() { return Run().entered_states; }

std::vector<int>& YrNetOpState::CountedStates() { return Run().counted_states; }

// Leaves a fresh state behind for a nested run; PutBackRunState then overwrites whatever that run
// gathered. The two progress flags are not part of it.
YrNetOpState::RunState YrNetOpState::TakeRunState() { return std::exchange(Run(), RunState()); }

void YrNetOpState::PutBackRunState(RunState&& state) { Run() = std::move(state); }

bool YrNetOpState::IsFlagged(int index) {
  const std::uint32_t* state = AddedSet().FindValue(index);
  return state && *state >= 1;
}

bool YrNetOpState::SetFlagged(int index) {
  std::uint32_t* state = AddedSet().FindValue(index);
  if (!state) return false;
  *state = 1;
  return true;
}

// Test and set in one step: 0 means listed, 1 passed on. An object reached again through a cycle
// gets false, as does one never listed, and the walk stops there.
bool YrNetOpState::FlagFirstPass(int index) {
  std::uint32_t* state = AddedSet().FindValue(index);
  if (!state || *state >= 1) return false;
  *state = 1;
  return true;
}

int YrNetOpState::AddToList(YrObjHandle* handle, YrObjMsg* msg) {
  // Entered before the host is asked, and not taken out when the host refuses.
  AddedSet().emplace(handle->index, 0);
  if (YrOmAddToList(msg->list, handle->index) != 0) return -1;
  if (handle->record) handle->record->list_flag = 1;
  return 0;
}

bool YrNetOpState::ReserveTempIdx(int old_index) {
  IndexMap& map = GetIndexMap();
  // The number is the pair's position: after two reservations the next object gets 2. A repeated
  // index returns before the append, which keeps numbers and positions in step.
  const auto temp = static_cast<std::uint32_t>(map.temp_to_pair.size());
  if (!map.old_to_temp.emplace(old_index, temp).second) return false;
  map.temp_to_pair.emplace_back(Key(old_index), kUnknownNew);
  return true;
}

bool YrNetOpState::MapIndex(int old_index, int new_index) {
  IndexMap& map = GetIndexMap();
  const auto temp = map.old_to_temp.find(old_index);
  // Refuses an old index without a reservation, and a new index that is itself a source of this
  // copy.
  if (temp == map.old_to_temp.end() || map.old_to_temp.count(new_index)) return false;
  map.temp_to_pair[temp->second] = {Key(old_index), Key(new_index)};
  map.new_to_temp.emplace(new_index, temp->second);
  return true;
}

bool YrNetOpState::IsMappedNew(int index) { return GetIndexMap().new_to_temp.count(index); }

// True means reserved, not copied: the new index may still be -1.
bool YrNetOpState::FindNewIdx(int old_index, int& new_index) {
  IndexMap& map = GetIndexMap();
  const auto temp = map.old_to_temp.find(old_index);
  if (temp == map.old_to_temp.end()) return false;
  new_index = static_cast<int>(map.temp_to_pair[temp->second].second);
  return true;
}

// Appends to what the caller's vector holds, while ListRefDeltas clears its vectors first.
void YrNetOpState::ListNewIdx(std::vector<int>& indices) {
  for (const auto& entry : GetIndexMap().new_to_temp) indices.push_back(entry.first);
}

// The first delta of an index stands: after 2 for an index, a later 3 is refused, not added.
bool YrNetOpState::RecordRefDelta(int index, int delta) {
  if (delta < 1) return false;
  return GetIndexMap().ref_deltas.emplace(index, delta).second;
}

void YrNetOpState::ListRefDeltas(std::vector<int>& indices, std::vector<int>& deltas) {
  indices.clear();
  deltas.clear();
  for (const auto& [index, delta] : GetIndexMap().ref_deltas) {
    indices.push_back(index);
    deltas.push_back(delta);
  }
}

void YrNetOpState::ResetIndexMap() { GetIndexMap() = IndexMap(); }

// A copy's object may reuse the address of one that the host dropped: the last note wins.
void YrNetOpState::NoteCopy(int source, const YrDbBaseObj* copy) {
  IndexMap& map = GetIndexMap();
  if (map.copy_sources.empty()) map.copy_sources.reserve(AddedSet().size());
  map.copy_sources[copy] = source;
}

// Another copy's remap may have recorded the copy's index already.
bool YrNetOpState::MapCopy(YrDbBaseObj* copy) {
  // Uses up the note, so a second call for the same copy answers false. The copy must have its
  // final index by now, as it is read here.
  IndexMap& map = GetIndexMap();
  const auto found = map.copy_sources.find(copy);
  if (found == map.copy_sources.end()) return false;
  const int source = found->second;
  map.copy_sources.erase(found);
  if (!IsMappedNew(copy->GetIdx()) && !MapIndex(source, copy->GetIdx())) return false;
  map.mapped_copies.emplace_back(source, copy);
  return true;
}

const std::vector<std::pair<int, YrDbBaseObj*>>& YrNetOpState::ListCopies() {
  return GetIndexMap().mapped_copies;
}

YrNetOpState::Propagation& YrNetOpState::VisitGuard() { return YrProcessWide<Propagation>::Get(); }

void YrNetOpState::MarkVisited(int index, const YrObjMsg& msg) {
  Propagation& current = VisitGuard();
  if (!current.Includes(msg)) {
    // An unknown message for the index marked last joins the current propagation. With 5 and 12
    // visited, 12 last, one for 12 keeps both; one for 30 starts afresh with 30 alone.
    if (index != current.last_index) current = Propagation();
    current.messages.insert(&msg);
    current.ids.insert(msg.id);
  }
  current.visited.insert(index);
  current.last_index = index;
}

bool YrNetOpState::IsVisited(int index, const YrObjMsg& msg) {
  const Propagation& current = VisitGuard();
  return current.Includes(msg) && current.visited.count(index) != 0;
}

}  // namespace TALVOR::KIVAN::DB::detail
