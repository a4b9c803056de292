// The removals that byte vectors and groups have in common, with their one bound: a range may reach
// the end, but not pass it. A refused removal changes nothing.

#pragma once

#include <cstdint>

namespace TALVOR::KIVAN::DB::detail {

template <typename Sequence>
bool EraseRange(Sequence& sequence, std::uint32_t pos, std::uint32_t count) {
  if (std::uint64_t{pos} + count > sequence.size()) return false;
  const auto first = sequence.begin() + pos;
  sequence.erase(first, first + count);
  return true;
}

template <typename Sequence>
bool PopRange(Sequence& sequence, std::uint32_t count) {
  if (count > sequence.size()) return false;
  sequence.erase(sequence.end() - count, sequence.end());
  return true;
}

}  // namespace TALVOR::KIVAN::DB::detail
