// The move guard: the scope around a series of moves, which take handles out of their fields and
// put them into others without changing a refer count, and the one record per process of the
// handles taken out and not yet put back (the handles in flight).

#pragma once

#include <memory>

#include "yrdb/export.h"
#include "yrdb/types.h"

namespace TALVOR::KIVAN::DB {
namespace detail {
struct YrMoveGuardBody;
struct YrMoveFlight;
template <typename T>
class YrProcessWide;
}  // namespace detail

// The handles in flight, at most one per object index (compared as YrHandleLess does), each kept
// with all four words as given. Moves work only while it is enabled. It belongs to the host's
// thread and takes no lock.
class YRDB_EXPORT YrEntityHeplerMoveGuardPr {
 public:
  // The instance of the process; it lives until the library unloads. Null only when memory ran out.
  static YrEntityHeplerMoveGuardPr* InitInstance();
  // Leaves the instance as it is; a null argument only makes sure that it exists.
  static void ExitInstance(YrEntityHeplerMoveGuardPr* instance);

  YrEntityHeplerMoveGuardPr(const YrEntityHeplerMoveGuardPr&) = delete;
  YrEntityHeplerMoveGuardPr& operator=(const YrEntityHeplerMoveGuardPr&) = delete;

  // False, changing nothing, while a handle is in flight; else true exactly when the flag changed.
  bool SetEnable(bool on);
  bool GetEnable() const;

  // Puts a handle in flight, or takes the one with its index out. Both answer false while
  // disabled, and when the index is (AddHandle) or is not (RemoveHandle) in flight already. A
  // handle added here came from no field the library knows of: the guard's end drops it and
  // gives back no reference for it.
  bool AddHandle(YrHandle handle);
  bool RemoveHandle(YrHandle handle);

 private:
  friend class YrHeplerMoveGuard;
  friend struct detail::YrMoveFlight;
  friend class detail::YrProcessWide<YrEntityHeplerMoveGuardPr>;

  YrEntityHeplerMoveGuardPr() noexcept;
  ~YrEntityHeplerMoveGuardPr();

  static YrEntityHeplerMoveGuardPr& GetInstancePr();
  // The instance for null, null for anything else.
  static YrEntityHeplerMoveGuardPr* InstanceImpl(YrEntityHeplerMoveGuardPr* instance);

  std::unique_ptr<detail::YrMoveGuardBody> body_;  // Null only when memory ran out.
};

// Enables the instance for its lifetime. Guards nest: the instance stays enabled until the last
// of them ends. That end gives back, through the refer count, every handle that a move took out
// of a field and that no move put back, as the field would have when it let go of it; the
// instance stays enabled only with a handle whose release was refused, which a later guard can
// still put back or give back at its own end.
class YRDB_EXPORT YrHeplerMoveGuard {
 public:
  YrHeplerMoveGuard();
  ~YrHeplerMoveGuard();

  YrHeplerMoveGuard(const YrHeplerMoveGuard&) = delete;
  YrHeplerMoveGuard& operator=(const YrHeplerMoveGuard&) = delete;

  // What the moves of this scope are to be given; null only when memory ran out.
  YrEntityHeplerMoveGuardPr* Instance() const;

 private:
  struct Cell;
  std::unique_ptr<Cell> cell_;
};

}  // namespace TALVOR::KIVAN::DB
