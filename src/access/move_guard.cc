// The move guard's instance and scope. The instance keeps, per object index, the handle in flight
// and whether a move took it out of a field; only those hold a reference that no field holds, so
// only those are given back when the last guard ends with them still in flight.

#include "yrdb/move_guard.h"

#include <map>
#include <utility>

#include "access/move_flight.h"
#include "access/refer.h"
#include "host/index_bridge.h"
#include "util/pimpl.h"
#include "util/process_wide.h"
#include "util/scope_guard.h"

namespace TALVOR::KIVAN::DB {
namespace detail {

struct YrMoveGuardBody {
  struct Flight {
    YrHandle handle;
    bool from_field;
  };

  bool enable = false;
  std::map<std::int32_t, Flight> handles;  // By signed index, as YrHandleLess orders them.
  int guards = 0;                          // The guards alive.
};

namespace {

using Guard = YrEntityHeplerMoveGuardPr;
using Flights = std::map<std::int32_t, YrMoveGuardBody::Flight>;

// Whether a handle stays in flight once its release has been tried: when it was refused, and the
// object is still there to be put back or given back later.
bool StaysInFlight(std::int32_t index) {
  return ReleaseReferStep(index).failed && ClassifyIdx(index) != kNoObject;
}

}  // namespace

bool YrMoveFlight::Holds(const Guard& guard, std::int32_t index) {
  return guard.body_ && guard.body_->enable && guard.body_->handles.count(index) != 0;
}

bool YrMoveFlight::TakeFromField(Guard& guard, YrHandle handle) {
  if (!guard.body_ || !guard.body_->enable) return false;
  return guard.body_->handles.emplace(handle.index, YrMoveGuardBody::Flight{handle, true}).second;
}

void YrMoveFlight::Land(Guard& guard, std::int32_t index) noexcept {
  if (guard.body_) guard.body_->handles.erase(index);
}

void YrMoveFlight::BeginScope(Guard& guard) {
  (void)guard.SetEnable(true);
  if (guard.body_) ++guard.body_->guards;
}

// Disabled while the releases run, so that no move slips in between; enabled again only for the
// handles that stay in flight. One handle at a time leaves the set, so that a release that throws
// leaves the handles not yet given back in flight, that one included.
void YrMoveFlight::EndScope(Guard& guard) {
  YrMoveGuardBody* body = guard.body_.get();
  if (!body || (body->guards > 0 && --body->guards > 0)) return;
  body->enable = false;
  Flights kept;
  const auto keep_in_flight = [&] {
    body->handles.merge(kept);
    body->enable = !body->handles.empty();
  };
  const YrScopeGuard<decltype(keep_in_flight)> end([] {}, keep_in_flight);
  while (!body->handles.empty()) {
    auto flight = body->handles.extract(body->handles.begin());
    if (!flight.mapped().from_field) continue;
    const std::int32_t index = flight.key();
    kept.insert(std::move(flight));
    if (!StaysInFlight(index)) kept.erase(index);
  }
}

}  // namespace detail

using namespace detail;

// ---- The instance

YrEntityHeplerMoveGuardPr::YrEntityHeplerMoveGuardPr() noexcept
    : body_(MakePimpl<YrMoveGuardBody>()) {}

YrEntityHeplerMoveGuardPr::~YrEntityHeplerMoveGuardPr() = default;

YrEntityHeplerMoveGuardPr& YrEntityHeplerMoveGuardPr::GetInstancePr() {
  return YrProcessWide<YrEntityHeplerMoveGuardPr>::Get();
}

YrEntityHeplerMoveGuardPr* YrEntityHeplerMoveGuardPr::InstanceImpl(
    YrEntityHeplerMoveGuardPr* instance) {
  return instance ? nullptr : &GetInstancePr();
}

YrEntityHeplerMoveGuardPr* YrEntityHeplerMoveGuardPr::InitInstance() {
  return CatchAll(nullptr, [] { return InstanceImpl(nullptr); });
}

void YrEntityHeplerMoveGuardPr::ExitInstance(YrEntityHeplerMoveGuardPr* instance) {
  (void)RunsToEnd([instance] { (void)InstanceImpl(instance); });
}

bool YrEntityHeplerMoveGuardPr::SetEnable(bool on) {
  // A body lost to memory is made again, so one failed allocation does not end every move.
  if (!body_) body_ = MakePimpl<YrMoveGuardBody>();
  if (!body_ || !body_->handles.empty() || body_->enable == on) return false;
  body_->enable = on;
  return true;
}

bool YrEntityHeplerMoveGuardPr::GetEnable() const { return body_ && body_->enable; }

bool YrEntityHeplerMoveGuardPr::AddHandle(YrHandle handle) {
  return CatchAll(false, [&] {
    if (!GetEnable()) return false;
    return body_->handles.emplace(handle.index, YrMoveGuardBody::Flight{handle, false}).second;
  });
}

bool YrEntityHeplerMoveGuardPr::RemoveHandle(YrHandle handle) {
  return GetEnable() && body_->handles.erase(handle.index) != 0;
}

// ---- The scope

struct YrHeplerMoveGuard::Cell {
  explicit Cell(YrEntityHeplerMoveGuardPr* the_instance) : instance(the_instance) {}
  YrEntityHeplerMoveGuardPr* instance;
};

YrHeplerMoveGuard::YrHeplerMoveGuard()
    : cell_(MakePimpl<Cell>(YrEntityHeplerMoveGuardPr::InitInstance())) {
  if (cell_ && cell_->instance) YrMoveFlight::BeginScope(*cell_->instance);
}

YrHeplerMoveGuard::~YrHeplerMoveGuard() {
  if (!cell_ || !cell_->instance) return;
  (void)RunsToEnd([&] { YrMoveFlight::EndScope(*cell_->instance); });
  YrEntityHeplerMoveGuardPr::ExitInstance(cell_->instance);
}

YrEntityHeplerMoveGuardPr* YrHeplerMoveGuard::Instance() const {
  return cell_ ? cell_->instance : nullptr;
}

}  // namespace TALVOR::KIVAN::DB
