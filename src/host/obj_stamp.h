// The class that an object without a block answers, kept once for the process in a table: an
// object holds the number of its entry rather than the class, which its block's header repeats.

#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "store/type_key.h"
#include "util/process_wide.h"

namespace TALVOR::KIVAN::DB::detail {

struct YrObjStamp {
  std::uint32_t module = kUnknownId;
  std::uint32_t type = kUnknownId;
  std::uint16_t version = kUnknownVersion;

  bool operator==(const YrObjStamp& other) const {
    return module == other.module && type == other.type && version == other.version;
  }
};

// Entries are never taken back while the library is loaded, so that a number once given stays
// valid; a process has one per version of each type whose objects it makes, a handful.
class YrObjStamps {
 public:
  static constexpr std::uint32_t kUnknown = 0;  // The entry of an object never stamped.

  YrObjStamps() : stamps_(1) {}
  YrObjStamps(const YrObjStamps&) = delete;
  YrObjStamps& operator=(const YrObjStamps&) = delete;
  ~YrObjStamps() { last_ = {}; }

  // Inline, and the last answer kept apart from the table: every object that a factory makes is
  // stamped, mostly with the class of the one stamped before it.
  static std::uint32_t NumberOf(std::uint32_t module, std::uint32_t type, std::uint16_t version) {
    if (module == last_.stamp.module && type == last_.stamp.type &&
        version == last_.stamp.version) {
      return last_.number;
    }
    return Enter(module, type, version);
  }

  // The unknown class for a number that the table did not give (one given before the library
  // unloaded and the table went with it).
  static const YrObjStamp& At(std::uint32_t number) {
    const std::vector<YrObjStamp>& stamps = Table().stamps_;
    return stamps[number < stamps.size() ? number : kUnknown];
  }

 private:
  struct Hash {
    std::size_t operator()(const YrObjStamp& stamp) const {
      return std::hash<YrTypeKey>()(TypeKey(stamp.module, stamp.type) * 31 + stamp.version);
    }
  };
  struct Answer {
    YrObjStamp stamp;
    std::uint32_t number = kUnknown;
  };

  static YrObjStamps& Table() { return YrProcessWide<YrObjStamps>::Get(); }

  // Out of line, with the class in registers, so that the callers of NumberOf save none for it.
  [[gnu::noinline]] static std::uint32_t Enter(std::uint32_t module, std::uint32_t type,
                                               std::uint16_t version);
  std::uint32_t FindOrAdd(const YrObjStamp& stamp);

  std::vector<YrObjStamp> stamps_;                               // By number.
  std::unordered_map<YrObjStamp, std::uint32_t, Hash> numbers_;  // Without the unknown entry.
  static Answer last_;                                           // Of NumberOf.
};

inline YrObjStamps::Answer YrObjStamps::last_;

}  // namespace TALVOR::KIVAN::DB::detail
