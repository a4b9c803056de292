/*
 * Owns the schema records and gives out pointers to them. Incoming bodies are copied into deques
 * that hold the records, while maps of plain pointers index them by type key for the lookups and
 * listings. Revisions are filed apart from the types and take effect only through ApplyRevisions,
 * so a caller adds first and applies afterwards. Each operation that changes the registry also
 * raises one shared generation number, by which readers can tell that lists they kept are out of
 * date.
 */
#include "schema/schema_registry.h"

#include <algorithm>
#include <deque>
#include <map>

#include "store/type_key.h"
#include "util/process_wide.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

using Ids = YrSchemaRegistry::Ids;
using Defs = YrSchemaRegistry::Defs;
using Descs = YrSchemaRegistry::Descs;
using Defaults = std::map<std::uint32_t, YrDefaultDesc>;

// What stands behind every YrEntityDef that the registry hands out.
struct TypeRecord : YrEntityDef {
  // Ordered maps, so Append hands out ids in ascending order. Inserting into a std::map does not
  // move its other nodes, so descriptor pointers given out earlier stay valid as fields and
  // properties are added.
  Defaults fields;
  Defaults properties;
};

void Append(const Defaults& defaults, Ids& ids, Descs& descs) {
  // With the room for both reserved up front, the pushes below cannot reallocate. A failed
  // allocation therefore leaves both lists at their old length, never one longer than the other.
  ids.reserve(ids.size() + defaults.size());
  descs.reserve(descs.size() + defaults.size());
  for (const auto& [id, desc] : defaults) {
    ids.push_back(id);
    descs.push_back(&desc);
  }
}

// Process-wide rather than per registry, so that a registry made after unload does not repeat one.
std::uint64_t generation = 0;

template <typename Def>
Def* FindIn(const std::map<YrTypeKey, Def*>& defs, std::uint32_t module, std::uint32_t type) {
  const auto found = defs.find(TypeKey(module, type));
  return found == defs.end() ? nullptr : found->second;
}

template <typename Listed, typename Def>
std::vector<const Listed*> ListOf(const std::map<YrTypeKey, Def*>& defs) {
  std::vector<const Listed*> list;
  for (const auto& [key, def] : defs) list.push_back(def);
  return list;
}

}  // namespace

class YrSchemaRegistryPimpl {
 public:
  TypeRecord* MakeEntityDef(const YrRegisterHelperPimpl& body) {
    const std::string* name = body.name ? InternString(*body.name) : nullptr;
    TypeRecord record = {{body.module, body.type, body.version, body.flags, name}, {}, {}};
    // The record is finished before it moves into the deque, so a failure while its defaults are
    // built leaves no partial record there.
    AddDefaults(record.fields, body.ids, body.defs);
    return &owned_types_.emplace_back(std::move(record));
  }

  YrAlterDef* MakeAlterDef(const YrAlterHelperPimpl& body) {
    YrAlterDef& def = owned_alters_.emplace_back(YrAlterDef{body});
    // Stable, so migrations with equal from-versions keep the order they were added in. As signed
    // numbers, 65535 counts as -1 and sorts before 0.
    std::stable_sort(def.migrations.begin(), def.migrations.end(), [](auto& a, auto& b) {
      return static_cast<std::int16_t>(a.from_version) < static_cast<std::int16_t>(b.from_version);
    });
    return &def;
  }

  void AddDefaults(Defaults& defaults, const Ids& ids, const Defs& defs) {
    for (std::size_t i = 0; i < ids.size(); ++i) {
      // The first definition of an id wins. Looking before building also avoids interning bytes
      // for a descriptor that would be dropped.
      if (defaults.count(ids[i]) == 0) defaults.emplace(ids[i], MakeDefaultDesc(defs[i]));
    }
  }

  std::vector<const TypeRecord*> CollectRevisionsAfter(YrTypeKey key, std::uint16_t version) const {
    std::vector<const TypeRecord*> later;
    // Skips the given version and those below it: with revisions 2, 3 and 5 on file and version 3,
    // only 5 is collected. The walk stops at the first entry of another type.
    for (auto it = revisions.upper_bound({key, version});
         it != revisions.end() && it->first.first == key; ++it) {
      later.push_back(it->second);
    }
    return later;
  }

  std::map<YrTypeKey, TypeRecord*> entities;
  // Type first, then version, so a type's revisions lie side by side in ascending order, as
  // CollectRevisionsAfter needs.
  std::map<std::pair<YrTypeKey, std::uint16_t>, const TypeRecord*> revisions;
  std::map<YrTypeKey, const YrAlterDef*> alters;
  // Kept apart from the type records, so properties of the built-in kinds can be set before any
  // type is registered.
  Defaults entity_kind;
  Defaults task_kind;
  Defaults root_kind;

 private:
  const std::string* InternString(const std::string& text) {
    return &owned_strings_.emplace_back(text);
  }

  YrDefaultDesc MakeDefaultDesc(const YrFieldDef& def) {
    YrDefaultDesc desc = {def, def.value};
    // The definition belongs to the caller and may be gone after the call, so the registry keeps
    // its own copy of the bytes and the payload points to that.
    if (def.has_value && def.type == YR_TYPE_DATA) desc.value.Store(InternString(def.bytes));
    return desc;
  }

  // A deque grows without moving what it holds.
  std::deque<TypeRecord> owned_types_;
  std::deque<YrAlterDef> owned_alters_;
  std::deque<std::string> owned_strings_;
};

YrSchemaRegistry& YrSchemaRegistry::GetInstance() { return YrProcessWide<YrSchemaRegistry>::Get(); }

// A registry made anew, as after an unload, holds none of what an earlier one gave out.
YrSchemaRegistry::YrSchemaRegistry() : pimpl_(std::make_unique<YrSchemaRegistryPimpl>()) {
  ++generation;
}

// Defined here, where YrSchemaRegistryPimpl is complete, as unique_ptr needs in order to delete
// it.
YrSchemaRegistry::~YrSchemaRegistry() = default;

const YrEntityDef* YrSchemaRegistry::AddEntity(const YrRegisterHelperPimpl& body) {
  // Raised ahead of the change, so that even a change cut short by an exception leaves lists kept
  // from before it marked as out of date.
  ++generation;
  TypeRecord* record = pimpl_->MakeEntityDef(body);
  // Does nothing when the key is taken. The record returned is then a different one from what
  // FindEntity gives.
  pimpl_->entities.emplace(TypeKey(body.module, body.type), record);
  return record;
}

const YrRevisionDef* YrSchemaRegistry::AddRevision(const YrRegisterHelperPimpl& body) {
  ++generation;
  const TypeRecord* record = pimpl_->MakeEntityDef(body);
  // A replaced revision leaves the map but stays in the deque, so pointers to it remain valid.
  // Fields it already gave to a type are not taken back.
  pimpl_->revisions.insert_or_assign({TypeKey(body.module, body.type), body.version}, record);
  return record;
}

const YrAlterDef* YrSchemaRegistry::AddAlter(const YrAlterHelperPimpl& body) {
  ++generation;
  const YrAlterDef* def = pimpl_->MakeAlterDef(body);
  pimpl_->alters.emplace(TypeKey(body.module, body.type), def);
  return def;
}

void YrSchemaRegistry::ApplyRevisions(std::uint32_t module, std::uint32_t type) {
  ++generation;
  TypeRecord* entity = FindIn(pimpl_->entities, module, type);
  // The revisions stay on file and can be applied once the type is registered.
  if (!entity) return;
  // Inserting into the map skips ids the type already has. A type at version 1 with field 10,
  // given revision 2 with fields 10 and 11 and revision 3 with field 12, ends at version 3 with
  // fields 10, 11 and 12, and field 10 keeps its first default.
  for (const TypeRecord* revision :
       pimpl_->CollectRevisionsAfter(TypeKey(module, type), entity->version)) {
    // The version comes last, so that a revision cut short by a failed allocation is applied again.
    entity->fields.insert(revision->fields.begin(), revision->fields.end());
    if (revision->name) entity->name = revision->name;
    entity->version = revision->version;
  }
}

void YrSchemaRegistry::SetEntityKindProperties(const Ids& ids, const Defs& defs) {
  ++generation;
  pimpl_->AddDefaults(pimpl_->entity_kind, ids, defs);
}

void YrSchemaRegistry::SetTaskKindProperties(const Ids& ids, const Defs& defs) {
  ++generation;
  pimpl_->AddDefaults(pimpl_->task_kind, ids, defs);
}

void YrSchemaRegistry::SetRootKindProperties(const Ids& ids, const Defs& defs) {
  ++generation;
  pimpl_->AddDefaults(pimpl_->root_kind, ids, defs);
}

void YrSchemaRegistry::SetEntityProperties(std::uint32_t module, std::uint32_t type, const Ids& ids,
                                           const Defs& defs) {
  ++generation;
  TypeRecord* entity = FindIn(pimpl_->entities, module, type);
  if (entity) pimpl_->AddDefaults(entity->properties, ids, defs);
}

std::uint64_t YrSchemaRegistry::Generation() const { return generation; }

const YrEntityDef* YrSchemaRegistry::FindEntity(std::uint32_t module, std::uint32_t type) const {
  return FindIn(pimpl_->entities, module, type);
}

const YrAlterDef* YrSchemaRegistry::FindAlter(std::uint32_t module, std::uint32_t type) const {
  return FindIn(pimpl_->alters, module, type);
}

std::vector<const YrEntityDef*> YrSchemaRegistry::ListEntities() const {
  return ListOf<YrEntityDef>(pimpl_->entities);
}

std::vector<const YrAlterDef*> YrSchemaRegistry::ListAlters() const {
  return ListOf<YrAlterDef>(pimpl_->alters);
}

void YrSchemaRegistry::CollectFields(const YrEntityDef* owner, Ids& ids, Descs& descs) const {
  // The cast holds because each YrEntityDef the registry gives out, for a type or a revision, is
  // the base of a TypeRecord. A YrEntityDef made elsewhere must not be passed in.
  Append(static_cast<const TypeRecord*>(owner)->fields, ids, descs);
}

void YrSchemaRegistry::CollectProperties(const YrEntityDef* entity, Ids& ids, Descs& descs) const {
  // Empty for a revision's record, since only SetEntityProperties fills this map and it works on
  // registered types.
  Append(static_cast<const TypeRecord*>(entity)->properties, ids, descs);
}

void YrSchemaRegistry::ListEntityKindProperties(Ids& ids, Descs& descs) const {
  Append(pimpl_->entity_kind, ids, descs);
}

void YrSchemaRegistry::ListTaskKindProperties(Ids& ids, Descs& descs) const {
  Append(pimpl_->task_kind, ids, descs);
}

void YrSchemaRegistry::ListRootKindProperties(Ids& ids, Descs& descs) const {
  Append(pimpl_->root_kind, ids, descs);
}

}  // namespace TALVOR::KIVAN::DB::detail
