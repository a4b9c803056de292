#include "host/perceiver_hub.h"

#include <algorithm>

#include "util/catch_all.h"
#include "util/process_wide.h"

namespace TALVOR::KIVAN::DB {
namespace detail {

YrPerceiverHub& YrPerceiverHub::GetInstance() { return YrProcessWide<YrPerceiverHub>::Get(); }

int YrPerceiverHub::Add(std::uint32_t module, std::uint32_t type, YrPerceiver* perceiver) {
  if (!perceiver || busy_ || keys_.count(perceiver) != 0) return -1;
  // Room first, so that a failed allocation cannot leave the perceiver in only one of the maps.
  std::vector<YrPerceiver*>& list = perceivers_[TypeKey(module, type)];
  list.reserve(list.size() + 1);
  keys_.emplace(perceiver, TypeKey(module, type));
  list.push_back(perceiver);
  return 0;
}

void YrPerceiverHub::Remove(YrPerceiver* perceiver) {
  const auto entry = keys_.extract(perceiver);
  if (!entry) return;
  std::vector<YrPerceiver*>& list = perceivers_.at(entry.mapped());
  list.erase(std::find(list.begin(), list.end(), perceiver));
}

void YrPerceiverHub::NotifyChange(std::uint32_t module, std::uint32_t type, const YrHandle& entity,
                                  Access* access) {
  Notify(&YrPerceiver::OnChange, TypeKey(module, type), entity, access);
}

void YrPerceiverHub::NotifyRelease(std::uint32_t module, std::uint32_t type, const YrHandle& entity,
                                   Access* access) {
  Notify(&YrPerceiver::OnRelease, TypeKey(module, type), entity, access);
}

void YrPerceiverHub::Notify(decltype(&YrPerceiver::OnChange) callback, YrTypeKey key,
                            YrHandle entity, Access* access) {
  const auto list = perceivers_.find(key);
  if (key == kRootKey || key == kTaskKey || list == perceivers_.end()) return;
  const std::vector<YrPerceiver*> at_start = list->second;
  for (YrPerceiver* perceiver : at_start) {
    // An earlier callback may have removed this perceiver, and then destroyed it.
    const auto registered = keys_.find(perceiver);
    if (registered == keys_.end() || registered->second != key) continue;
    (perceiver->*callback)(ModuleOf(key), TypeOf(key), entity, access);
  }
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
