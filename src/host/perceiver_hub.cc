/*
 * Keeps each perceiver in two maps that must agree: a list per type key, walked in order of
 * registration to make the callbacks, and a filing per perceiver, which finds its list again. Add
 * and Remove change both maps together. Notify walks a copy of one list and checks each entry
 * against the filings before it calls.
 */
#include "host/perceiver_hub.h"

#include <algorithm>

#include "util/catch_all.h"

namespace TALVOR::KIVAN::DB {
namespace detail {

int YrPerceiverHub::Add(std::uint32_t module, std::uint32_t type, YrPerceiver* perceiver) {
  // A perceiver has one filing, so a second registration is refused even under another type.
  if (!perceiver || busy_ || filings_.count(perceiver) != 0) return -1;
  // Room first, so that a failed allocation cannot leave the perceiver in only one of the maps.
  std::vector<Registration>& list = perceivers_[TypeKey(module, type)];
  list.reserve(list.size() + 1);
  const std::uint64_t serial = next_serial_++;
  filings_.emplace(perceiver, Filing{TypeKey(module, type), serial});
  list.push_back({perceiver, serial});
  return 0;
}

void YrPerceiverHub::Remove(YrPerceiver* perceiver) {
  const auto filing = filings_.extract(perceiver);
  if (!filing) return;
  // The list exists, since Add makes it before the filing and an emptied list stays in the map.
  std::vector<Registration>& list = perceivers_.at(filing.mapped().key);
  list.erase(std::find_if(list.begin(), list.end(), [&](const Registration& registration) {
    return registration.serial == filing.mapped().serial;
  }));
}

void YrPerceiverHub::Notify(decltype(&YrPerceiver::OnChange) callback, YrTypeKey key,
                            YrHandle entity, Access* access) {
  const auto list = perceivers_.find(key);
  if (key == kRootKey || key == kTaskKey || list == perceivers_.end()) return;
  // Copied because a callback that adds or removes under this key changes the list itself.
  const std::vector<Registration> at_start = list->second;
  for (const Registration& registration : at_start) {
    // An earlier callback may have removed this perceiver, and then destroyed it.
    if (!IsStillRegistered(registration)) continue;
    (registration.perceiver->*callback)(ModuleOf(key), TypeOf(key), entity, access);
  }
}

// Removed and added again during a walk, a perceiver copied with serial 3 may be filed with 7, and
// the old entry is passed over.
bool YrPerceiverHub::IsStillRegistered(const Registration& registration) const {
  const auto filing = filings_.find(registration.perceiver);
  return filing != filings_.end() && filing->second.serial == registration.serial;
}

}  // namespace detail

using namespace detail;

int AddPerceiver(unsigned int module, unsigned int type, YrPerceiver* perceiver) {
  return CatchAll(-1, [&] { return YrPerceiverHub::GetInstance().Add(module, type, perceiver); });
}

void DelPerceiver(YrPerceiver* perceiver) {
  RunsToEnd([&] { YrPerceiverHub::GetInstance().Remove(perceiver); });
}

}  // namespace TALVOR::KIVAN::DB
