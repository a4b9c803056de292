// The ids of the internal fields to which the library gives a meaning, those of the quotes' own
// fields, and the bits of an entity's flag word. All are stored in part files.

#pragma once

#include <cstdint>
#include <string_view>

#include "store/kinds.h"

namespace TALVOR::KIVAN::DB::detail {

constexpr std::uint32_t kNameField = 1;             // Every object; byte data.
constexpr std::uint32_t kRefCountField = 2;         // Entity; unsigned int.
constexpr std::uint32_t kFlagsField = 3;            // Entity; unsigned int.
constexpr std::uint32_t kTimestampField = 4;        // Entity; unsigned int.
constexpr std::uint32_t kActiveTaskField = 5;       // Root; int, a position in its task list.
constexpr std::uint32_t kTaskQuoteField = 7;        // Task; int, the index of its quote.
constexpr std::uint32_t kCrossQuoteField = 8;       // Entity; int, the index of its cross quote.
constexpr std::uint32_t kLocalQuoteField = 9;       // Entity; int, the index of its local quote.
constexpr std::uint32_t kVersionCreatedField = 10;  // Root; byte data.

// External fields of the quotes (module 0, types 4 to 6).
constexpr std::uint32_t kQuoteTargetField = 0;     // int, the index of the task or entity.
constexpr std::uint32_t kQuoteTaskQuoteField = 1;  // Cross quote; handle of its task's quote.

constexpr std::uint32_t kCopyable = 0x01;
constexpr std::uint32_t kReferable = 0x02;
constexpr std::uint32_t kGlobalReferable = 0x04;
constexpr std::uint32_t kEnabled = 0x08;
constexpr std::uint32_t kValid = 0x10;
constexpr std::uint32_t kDisplayable = 0x20;
constexpr std::uint32_t kAutoReferable = 0x40;
constexpr std::uint32_t kGlobalAutoMark = 0x80;  // Set and cleared with kGlobalReferable.
constexpr std::uint32_t kDefaultFlags = kCopyable | kEnabled | kValid | kDisplayable;

// A name as its field holds it: the bytes and one NUL, unless they end with one already. An empty
// name is the NUL alone.
inline YrBytes StoredName(std::string_view text) {
  YrBytes name(text);
  if (name.empty() || name.back() != '\0') name += '\0';
  return name;
}

}  // namespace TALVOR::KIVAN::DB::detail
