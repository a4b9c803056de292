// What the library knows of the host's running net operation: whether a copy or a delete runs,
// which objects are in its list, and which objects the current net message has visited.

#pragma once

#include <cstdint>
#include <unordered_map>
#include <unordered_set>

#include "host/orra/messages.h"

namespace TALVOR::KIVAN::DB::detail {

class YrNetOpState {
 public:
  using IndexStates = std::unordered_map<int, std::uint32_t>;

  // Set by a net run for its own length.
  static inline bool copy_in_progress = false;
  static inline bool delete_in_progress = false;

  // The objects that the library has put into the list of the running copy or delete.
  static IndexStates& AddedSet();
  static bool HasIdx(const IndexStates& map, int index) { return map.count(index) != 0; }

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

  static Propagation& VisitGuard();
};

}  // namespace TALVOR::KIVAN::DB::detail
