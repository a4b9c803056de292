// The process-wide description of every registered entity type, with its fields, properties,
// revisions and migrations, and the properties of the three built-in kinds of object.

#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "schema/descriptions.h"
#include "schema/field_def.h"

namespace TALVOR::KIVAN::DB::detail {

struct YrEntityDef {
  std::uint32_t module;
  std::uint32_t type;
  std::uint16_t version;    // Raised by each applied revision.
  std::uint32_t flags;      // Never read of a revision.
  const std::string* name;  // Null when none was set.
};
using YrRevisionDef = YrEntityDef;

// A type's migrations, by ascending from-version taken as a signed number.
struct YrAlterDef : YrAlterHelperPimpl {};

class YrSchemaRegistryPimpl;

// The registry only grows, and the first definition of a type, a field, a property or a type's
// migrations stays. Every record, descriptor and text keeps its address until unload.
class YrSchemaRegistry {
 public:
  using Ids = std::vector<std::uint32_t>;
  using Defs = std::vector<YrFieldDef>;
  using Descs = std::vector<const YrDefaultDesc*>;

  static YrSchemaRegistry& GetInstance();

  YrSchemaRegistry();
  ~YrSchemaRegistry();

  // Each returns the record built from the body, also when an earlier one stays in its place. Only
  // a revision replaces: the one filed before under the same version.
  const YrEntityDef* AddEntity(const YrRegisterHelperPimpl& body);
  const YrRevisionDef* AddRevision(const YrRegisterHelperPimpl& body);
  const YrAlterDef* AddAlter(const YrAlterHelperPimpl& body);

  // Folds the revisions above the type's version into it, lowest first. Each brings its version,
  // its name if it has one, and the fields that the type lacks.
  void ApplyRevisions(std::uint32_t module, std::uint32_t type);

  // `defs` is parallel to `ids`. The last does nothing for a type that is not registered.
  void SetEntityKindProperties(const Ids& ids, const Defs& defs);
  void SetTaskKindProperties(const Ids& ids, const Defs& defs);
  void SetRootKindProperties(const Ids& ids, const Defs& defs);
  void SetEntityProperties(std::uint32_t module, std::uint32_t type, const Ids& ids,
                           const Defs& defs);

  // Null when there is none.
  const YrEntityDef* FindEntity(std::uint32_t module, std::uint32_t type) const;
  const YrAlterDef* FindAlter(std::uint32_t module, std::uint32_t type) const;

  // By module, then type.
  std::vector<const YrEntityDef*> ListEntities() const;
  std::vector<const YrAlterDef*> ListAlters() const;

  // Changes with every change of the registry, so that what is built from its records can tell
  // whether they still describe it. Never the same for two states within the process.
  std::uint64_t Generation() const;

  // These append, by ascending id. The owner of fields is a type or a revision.
  void CollectFields(const YrEntityDef* owner, Ids& ids, Descs& descs) const;
  void CollectProperties(const YrEntityDef* entity, Ids& ids, Descs& descs) const;
  void ListEntityKindProperties(Ids& ids, Descs& descs) const;
  void ListTaskKindProperties(Ids& ids, Descs& descs) const;
  void ListRootKindProperties(Ids& ids, Descs& descs) const;

 private:
  const std::unique_ptr<YrSchemaRegistryPimpl> pimpl_;
};

}  // namespace TALVOR::KIVAN::DB::detail
