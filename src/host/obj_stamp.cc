/*
 * Numbers a class that differs from NumberOf's last answer, by finding or adding its table entry,
 * and remembers the result for the next call.
 */
#include "host/obj_stamp.h"

namespace TALVOR::KIVAN::DB::detail {

std::uint32_t YrObjStamps::Enter(std::uint32_t module, std::uint32_t type, std::uint16_t version) {
  const YrObjStamp stamp{module, type, version};
  // numbers_ lacks the unknown class, so a lookup would enter it a second time.
  const std::uint32_t number = stamp == YrObjStamp{} ? kUnknown : Table().FindOrAdd(stamp);
  last_ = {stamp, number};
  return number;
}

std::uint32_t YrObjStamps::FindOrAdd(const YrObjStamp& stamp) {
  const auto found = numbers_.find(stamp);
  if (found != numbers_.end()) return found->second;
  // The constructor's unknown entry holds index 0, so the first class added gets 1.
  const auto number = static_cast<std::uint32_t>(stamps_.size());
  stamps_.push_back(stamp);
  try {
    numbers_.emplace(stamp, number);
  } catch (...) {
    // Otherwise a later try would append the same class again under another number.
    stamps_.pop_back();
    throw;
  }
  return number;
}

}  // namespace TALVOR::KIVAN::DB::detail
