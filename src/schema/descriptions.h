// What the registration classes collect and hand to the schema registry: the description of a type
// or of a revision, and the field migrations of a type.

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "schema/field_def.h"
#include "store/system_fields.h"

namespace TALVOR::KIVAN::DB::detail {

struct YrRegisterHelperPimpl {
  // An id that is added again keeps its place and takes the new definition.
  void PutField(std::uint32_t id, YrFieldDef def);

  std::uint32_t module = 0;
  std::uint32_t type = 0;
  std::uint16_t version = 0;
  std::uint32_t flags = kDefaultFlags;
  std::optional<std::string> name;  // An empty name is still a name.
  std::vector<std::uint32_t> ids;   // In the order of their first addition.
  std::vector<YrFieldDef> defs;     // Parallel to the ids.
};

// Objects stored at a version in [from_version, to_version) have their value carried from the old
// field to the new one.
struct YrMigration {
  std::uint16_t from_version;
  std::uint16_t to_version;
  std::uint32_t old_field;
  std::uint32_t new_field;
};

struct YrAlterHelperPimpl {
  std::uint32_t module = 0;
  std::uint32_t type = 0;
  bool upgrade_refer = false;
  std::vector<YrMigration> migrations;
};

}  // namespace TALVOR::KIVAN::DB::detail
