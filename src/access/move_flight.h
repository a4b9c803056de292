// What the moves and the guard's scope ask of the move guard's instance beyond its exported
// members: whether a handle is in flight, a handle put in flight for the length of the field step
// that takes it out, and the count of the guards alive.

#pragma once

#include <cstdint>

#include "yrdb/move_guard.h"

namespace TALVOR::KIVAN::DB::detail {

struct YrMoveFlight {
  using Guard = YrEntityHeplerMoveGuardPr;

  // Enabled, with a handle of that index in flight.
  static bool Holds(const Guard& guard, std::int32_t index);
  // As AddHandle, for a handle that a move takes out of a field: the guard's end gives its
  // reference back if no move puts it into another.
  static bool TakeFromField(Guard& guard, YrHandle handle);
  // Takes the handle of that index out of flight, enabled or not.
  static void Land(Guard& guard, std::int32_t index) noexcept;

  // The start and the end of a YrHeplerMoveGuard. The last guard to end gives back the handles
  // that moves took out of fields and left in flight.
  static void BeginScope(Guard& guard);
  static void EndScope(Guard& guard);
};

// A get's handle, in flight from construction (unless the guard refuses it) and out of flight
// again at destruction unless the field step succeeded and Keep was called. So a step that fails,
// or throws, leaves the handle in its field and nowhere else.
class YrTentativeTake {
 public:
  YrTentativeTake(YrEntityHeplerMoveGuardPr& guard, YrHandle handle)
      : guard_(guard), index_(handle.index), held_(YrMoveFlight::TakeFromField(guard, handle)) {}
  YrTentativeTake(const YrTentativeTake&) = delete;
  YrTentativeTake& operator=(const YrTentativeTake&) = delete;
  ~YrTentativeTake() {
    if (held_ && !kept_) YrMoveFlight::Land(guard_, index_);
  }

  // False when the guard is disabled or the index is in flight already.
  bool Held() const { return held_; }
  void Keep() { kept_ = true; }

 private:
  YrEntityHeplerMoveGuardPr& guard_;
  std::int32_t index_;
  bool held_;
  bool kept_ = false;
};

}  // namespace TALVOR::KIVAN::DB::detail
