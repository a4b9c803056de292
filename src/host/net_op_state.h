// What the library knows of the host's running net operation: whether a copy or a delete runs,
// which objects are in its list, the old and new indices of a copy, and which objects the current
// net message has visited.

#pragma once

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "host/orra/blocks.h"
#include "host/orra/messages.h"
#include "util/index_table.h"
#include "util/process_wide.h"

namespace TALVOR::KIVAN::DB::detail {

class YrNetOpState {
 public:
  using IndexStates = YrIndexTable<std::uint32_t>;

  // Set by a net run for its own length; a nested run puts back what it found.
  static inline bool copy_in_progress = false;
  static inline bool delete_in_progress = false;

  // The objects that the library has put into the list of the running copy or delete: 0 once
  // listed, 1 once the list message has passed through them. Inline, as every copy that the
  // host makes, each snapshot of an undoable change too, asks.
  static IndexStates& AddedSet() { return Run().added; }
  // Asked of every object that the host copies, in a run or not: an empty set answers at once.
  static bool HasIdx(const IndexStates& map, int index) {
    return !map.empty() && map.count(index) != 0;
  }
  static bool IsFlagged(int index);
  static bool SetFlagged(int index);  // False when the index is not listed.
  // Flags a listed index that the list message has not passed yet, with one look-up; false for
  // an index that is not listed or is flagged already.
  static bool FlagFirstPass(int index);

  // Enters the object in the added-to-list map and in the host's list, and sets its list flag.
  static int AddToList(YrObjHandle* handle, YrObjMsg* msg);

  // The entities that a delete keeps out of its list because their own write is under way, with
  // the references that the deleted objects held to them.
  static std::unordered_map<int, int>& KeptOut();

  // The quotes that the library has put into the list of the running delete.
  static std::vector<int>& GoingQuotes();

  // The object that the running delete's walk met first, its source; -1 before.
  static int& DeleteSource();

  // The keys that the library has entered in the host's state map of the running run, in the
  // order entered, and those of them that a delete has counted as referenced (state 1 or more).
  // The post actions go through these rather than through the host's map, whose nodes lie all
  // over the heap once a run is large.
  static std::vector<int>& EnteredStates();
  static std::vector<int>& CountedStates();

  // ---- The index map of a copy: each object of the copy gets a temporary number when the post
  // action reserves it, and its new index when the remap meets it.

  // The temporary numbers count from 0, so a number is a position in `temp_to_pair`.
  struct IndexMap {
    YrIndexTable<std::uint32_t> old_to_temp;
    YrIndexTable<std::uint32_t> new_to_temp;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> temp_to_pair;
    YrIndexTable<int> ref_deltas;  // Each 1 or more.
    // The object that each copy is filled into, with its source's index: the host tells a copy
    // its index only when it maps the copy's indices, and a copy that no other copy references
    // would otherwise never be recorded.
    std::unordered_map<const YrDbBaseObj*, int> copy_sources;
    std::vector<std::pair<int, YrDbBaseObj*>> mapped_copies;  // Source's index, copy's object.
    // The local quotes that go along with their entity although no copied object references them.
    std::unordered_set<int> unreferenced_quotes;
  };
  static IndexMap& GetIndexMap();
  static bool HasIdx(const IndexMap& map, int index) { return map.old_to_temp.count(index) != 0; }

  static bool ReserveTempIdx(int old_index);
  static bool MapIndex(int old_index, int new_index);
  static bool IsMappedNew(int index);
  static bool FindNewIdx(int old_index, int& new_index);  // -1 while the new one is unknown.
  static void ListNewIdx(std::vector<int>& indices);
  static bool RecordRefDelta(int index, int delta);
  static void ListRefDeltas(std::vector<int>& indices, std::vector<int>& deltas);
  static void ResetIndexMap();

  // The copy of `source` goes into `copy`. MapCopy records old -> new when the host maps the
  // copy's indices; false for an object that is not a copy of the running net copy.
  static void NoteCopy(int source, const YrDbBaseObj* copy);
  static bool MapCopy(YrDbBaseObj* copy);
  // The source's index and the copy's object, for every copy that MapCopy has recorded. The
  // objects live until the host's copy has returned.
  static const std::vector<std::pair<int, YrDbBaseObj*>>& ListCopies();

  // What one run holds: a nested run sets it aside and gives it back when it ends.
  struct RunState {
    IndexStates added;
    IndexMap index_map;
    std::unordered_map<int, int> kept_out;
    std::vector<int> going_quotes;
    int delete_source = -1;
    std::vector<int> entered_states;
    std::vector<int> counted_states;
  };
  static RunState TakeRunState();
  static void PutBackRunState(RunState&& state);

  // The visit guard keeps a message from circling among objects that refer to each other. A message
  // that is not yet part of the current propagation joins it when it arrives at the index marked
  // last, and starts a new one anywhere else.
  static void MarkVisited(int index, const YrObjMsg& msg);
  static bool IsVisited(int index, const YrObjMsg& msg);

 private:
  struct Propagation {
    bool Includes(const YrObjMsg& msg) const { return messages.count(&msg) && ids.count(msg.id); }

    std::unordered_set<const YrObjMsg*> messages;  // Only compared: they may be gone.
    std::unordered_set<std::uint32_t> ids;
    std::unordered_set<int> visited;
    int last_index = -1;
  };

  static RunState& Run() { return YrProcessWide<RunState>::Get(); }
  static Propagation& VisitGuard();
};

}  // namespace TALVOR::KIVAN::DB::detail
