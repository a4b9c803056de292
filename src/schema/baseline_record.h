// The records of a parsed schema baseline and the rules by which an old record is readable under
// a new one. YrEntityBaseline is built on these.

#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace TALVOR::KIVAN::DB::detail {

struct YrBaselineField {
  std::uint32_t id;
  std::uint32_t type;
  std::uint32_t label;
  bool operator==(const YrBaselineField& other) const {
    return id == other.id && type == other.type && label == other.label;
  }
};
using YrBaselineFields = std::vector<YrBaselineField>;

struct YrBaselineRecord {
  std::uint32_t module;
  std::uint32_t type;
  std::uint16_t version;
  YrBaselineFields external;  // By ascending id.
  YrBaselineFields internal;  // By ascending id.

  std::uint64_t Key() const { return std::uint64_t{module} << 32 | type; }
};

struct YrParsedBaseline {
  std::vector<YrBaselineRecord> records;  // By ascending key only when complete.
  bool complete = false;                  // Every element was read.
};

// The text is outside input: it is read within its bytes, without recursion, and a text that is
// not a JSON array, or holds a NUL byte, parses to nothing. Parsing stops at the first element
// that is not a well-formed record, keeping the records before it in text order. The numbers of a
// field are taken as they are when they are unsigned 32-bit integers, and as 0 otherwise. Entries
// of the types that no baseline compares (IsBaselineRecordSkipped) are left out.
YrParsedBaseline ParseBaseline(std::string_view text);

// Test types and the modules whose types change without a baseline.
bool IsBaselineRecordSkipped(std::uint32_t module, std::uint32_t type);

// At the same version both lists must be equal; at a higher new version the new external list
// must hold every old field unchanged; a lower new version is never compatible.
bool IsBaselineRecordCompatible(const YrBaselineRecord& old_record,
                                const YrBaselineRecord& new_record);

// Whether every entry of old is in new with the same type and label. Both are sorted by id.
bool ContainsBaselineFields(const YrBaselineFields& old_fields, const YrBaselineFields& new_fields);

// "module=1,type=10,version=2" and, with the fields, that followed by
// ",external=<5,3,1>,internal=".
std::string ShortDescription(const YrBaselineRecord& record);
std::string FullDescription(const YrBaselineRecord& record);

}  // namespace TALVOR::KIVAN::DB::detail
