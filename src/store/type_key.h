// An object's type is a (module, type) pair. Here are the key that maps and the host use for a
// pair, and the types of module 0 that the library itself defines.

#pragma once

#include <cstdint>

namespace TALVOR::KIVAN::DB::detail {

using YrTypeKey = std::uint64_t;

constexpr YrTypeKey TypeKey(std::uint32_t module, std::uint32_t type) {
  return YrTypeKey{module} << 32 | type;
}
constexpr std::uint32_t ModuleOf(YrTypeKey key) { return static_cast<std::uint32_t>(key >> 32); }
constexpr std::uint32_t TypeOf(YrTypeKey key) { return static_cast<std::uint32_t>(key); }

constexpr std::uint32_t kBaseModule = 0;

constexpr std::uint32_t kRootType = 1;
constexpr std::uint32_t kTaskType = 2;
constexpr std::uint32_t kEntityKindType = 3;  // Stands for all entities; no object has it.
constexpr std::uint32_t kTaskQuoteType = 4;
constexpr std::uint32_t kCrossQuoteType = 5;
constexpr std::uint32_t kLocalQuoteType = 6;
constexpr std::uint32_t kFallbackType = 30;  // The host's class for entities of unlisted types.

constexpr YrTypeKey kRootKey = TypeKey(kBaseModule, kRootType);
constexpr YrTypeKey kTaskKey = TypeKey(kBaseModule, kTaskType);
constexpr YrTypeKey kEntityKindKey = TypeKey(kBaseModule, kEntityKindType);
constexpr YrTypeKey kFallbackKey = TypeKey(kBaseModule, kFallbackType);

// What an object or a header holds until its type is known.
constexpr std::uint32_t kUnknownId = 0xFFFFFFFF;
constexpr std::uint16_t kUnknownVersion = 0xFFFF;

}  // namespace TALVOR::KIVAN::DB::detail
