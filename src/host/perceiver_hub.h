// The registered perceivers by entity type, and the busy flag that keeps writes and registrations
// out while a write is being announced and made.

#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "store/type_key.h"
#include "yrdb/perceiver.h"

namespace TALVOR::KIVAN::DB::detail {

class YrPerceiverHub {
 public:
  using Access = YrHelper::YrHelperPimpl;

  static YrPerceiverHub& GetInstance();

  // A guard against re-entry, not a lock. The write protocol sets it; the notifications do not.
  bool IsBusy() const { return busy_; }
  void SetBusy(bool busy) { busy_ = busy; }

  // See AddPerceiver and DelPerceiver.
  int Add(std::uint32_t module, std::uint32_t type, YrPerceiver* perceiver);
  void Remove(YrPerceiver* perceiver);

  // A callback may add and remove perceivers: one that it adds is told from the next time on, and
  // one that it removes is told no more.
  void NotifyChange(std::uint32_t module, std::uint32_t type, const YrHandle& entity,
                    Access* access);
  void NotifyRelease(std::uint32_t module, std::uint32_t type, const YrHandle& entity,
                     Access* access);

 private:
  void Notify(decltype(&YrPerceiver::OnChange) callback, YrTypeKey key, YrHandle entity,
              Access* access);

  bool busy_ = false;
  std::unordered_map<YrTypeKey, std::vector<YrPerceiver*>> perceivers_;
  std::unordered_map<YrPerceiver*, YrTypeKey> keys_;  // Each perceiver is in the list of its key.
};

}  // namespace TALVOR::KIVAN::DB::detail
