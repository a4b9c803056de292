// The bounds that byte vectors and groups have in common. A range may reach the end, but not pass
// it; a sequence never grows past what a 32-bit count holds. A refused edit changes nothing.

#pragma once

#include <cstdint>

#include "store/kinds.h"

namespace TALVOR::KIVAN::DB::detail {

// A group's element count is a u32 of which 0xFFFFFFFF stands for no count (YrGroup::kInvalidSize).
constexpr std::uint64_t kMaxGroupSize = 0xFFFFFFFE;
// A byte count is a u32, and the record keeps only 32 bits of it.
constexpr std::uint64_t kMaxDataSize = 0xFFFFFFFF;

// Whether `more` elements can join `size` and keep the total within `max`. Without wrap-around,
// also for sizes that are already beyond `max`.
constexpr bool FitsAfterGrowth(std::uint64_t size, std::uint64_t more, std::uint64_t max) {
  return size <= max && more <= max - size;
}

// Whether one element fits its kind: only byte data has a length to check.
template <typename T>
bool IsStorable(const YrElement<T>& element) {
  if constexpr (kIsData<T>) {
    return FitsAfterGrowth(0, element.size(), kMaxDataSize);
  } else {
    return true;
  }
}

// Whether a group's elements can take one more.
template <typename Container>
bool HasRoomForOneMore(const Container& elements) {
  return FitsAfterGrowth(elements.size(), 1, kMaxGroupSize);
}

// Whether byte data can take these bytes.
inline bool CanAppendBytes(const YrBytes& bytes, const YrBytes& more) {
  return FitsAfterGrowth(bytes.size(), more.size(), kMaxDataSize);
}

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
