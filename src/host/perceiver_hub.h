// The registered perceivers by entity type, and the busy flag that keeps writes and registrations
// out while a write is being announced and made.

#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "store/type_key.h"
#include "util/process_wide.h"
#include "yrdb/perceiver.h"

namespace TALVOR::KIVAN::DB::detail {

class YrPerceiverHub {
 public:
  using Access = YrHelper::YrHelperPimpl;

  static YrPerceiverHub& GetInstance() { return YrProcessWide<YrPerceiverHub>::Get(); }

  // A guard against re-entry, not a lock. The write protocol sets it; the notifications do not.
  bool IsBusy() const { return busy_; }
  void SetBusy(bool busy) { busy_ = busy; }

  // See AddPerceiver and DelPerceiver.
  int Add(std::uint32_t module, std::uint32_t type, YrPerceiver* perceiver);
  void Remove(YrPerceiver* perceiver);

  // Whether any perceiver is registered, so that a caller builds what it would tell only then.
  bool HasPerceivers() const { return !filings_.empty(); }

  // A callback may add and remove perceivers: one that it adds is told from the next time on, and
  // one that it removes is told no more. That holds also for a new perceiver at the address of one
  // removed, and for a perceiver removed and added again.
  // Inline, since nearly always nobody is registered and there is nothing to look up.
  void NotifyChange(std::uint32_t module, std::uint32_t type, const YrHandle& entity,
                    Access* access) {
    if (HasPerceivers()) Notify(&YrPerceiver::OnChange, TypeKey(module, type), entity, access);
  }
  void NotifyRelease(std::uint32_t module, std::uint32_t type, const YrHandle& entity,
                     Access* access) {
    if (HasPerceivers()) Notify(&YrPerceiver::OnRelease, TypeKey(module, type), entity, access);
  }

 private:
  // An address may come back for another perceiver; the serial of a registration never does.
  struct Registration {
    YrPerceiver* perceiver;
    std::uint64_t serial;
  };
  struct Filing {
    YrTypeKey key;
    std::uint64_t serial;
  };

  void Notify(decltype(&YrPerceiver::OnChange) callback, YrTypeKey key, YrHandle entity,
              Access* access);
  bool IsStillRegistered(const Registration& registration) const;

  bool busy_ = false;
  std::uint64_t next_serial_ = 0;
  std::unordered_map<YrTypeKey, std::vector<Registration>> perceivers_;
  std::unordered_map<YrPerceiver*, Filing> filings_;  // Each perceiver is in the list of its key.
};

}  // namespace TALVOR::KIVAN::DB::detail
