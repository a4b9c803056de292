/*
 * Copies the registered entity types out of the schema registry once, so that callers can walk
 * them by index. The constructor fills a set of parallel columns through TakeSnapshot, Size bounds
 * the index, and GetEntity reads one row back, appending its fields and properties to the caller's
 * vectors. A type registered or revised later does not show up in an object that already exists.
 */
#include "yrdb/entity_info.h"

#include <cstdint>

#include "schema/schema_registry.h"
#include "util/pimpl.h"

namespace TALVOR::KIVAN::DB {
namespace detail {

struct YrInfoField {
  std::uint32_t id;
  YrType type;
  YrLabel label;
};
using YrInfoFields = std::vector<YrInfoField>;

// Parallel by entry.
struct YrEntityInfoPimpl {
  std::vector<std::uint32_t> modules;
  std::vector<std::uint32_t> types;
  std::vector<std::uint16_t> versions;
  std::vector<YrInfoFields> external;
  // The type's own properties. Those shared by all entities are not among them, since TakeSnapshot
  // asks only CollectProperties.
  std::vector<YrInfoFields> internal;
};

namespace {

YrInfoFields ToInfoFields(const YrSchemaRegistry::Ids& ids, const YrSchemaRegistry::Descs& descs) {
  YrInfoFields fields;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    fields.push_back({ids[i], descs[i]->type, descs[i]->label});
  }
  return fields;
}

void TakeSnapshot(YrEntityInfoPimpl& info) {
  const YrSchemaRegistry& registry = YrSchemaRegistry::GetInstance();
  for (const YrEntityDef* def : registry.ListEntities()) {
    YrSchemaRegistry::Ids ids;
    YrSchemaRegistry::Descs descs;
    registry.CollectFields(def, ids, descs);
    info.external.push_back(ToInfoFields(ids, descs));
    // The collectors append, so without this the properties would begin with a repeat of the
    // fields.
    ids.clear();
    descs.clear();
    registry.CollectProperties(def, ids, descs);
    info.internal.push_back(ToInfoFields(ids, descs));
    // Each column gets one push per type, in the order of ListEntities, which is what lets a
    // single index address all five.
    info.modules.push_back(def->module);
    info.types.push_back(def->type);
    info.versions.push_back(def->version);
  }
}

// Each non-null vector gets its column of the fields appended.
void AppendFields(const YrInfoFields& fields, std::vector<unsigned int>* ids,
                  std::vector<YrType>* types, std::vector<YrLabel>* labels) {
  for (const YrInfoField& field : fields) {
    if (ids) ids->push_back(field.id);
    if (types) types->push_back(field.type);
    if (labels) labels->push_back(field.label);
  }
}

}  // namespace
}  // namespace detail

YrEntityInfo::YrEntityInfo() : pimpl_(detail::MakePimpl<detail::YrEntityInfoPimpl>()) {
  detail::EditPimpl(pimpl_, detail::TakeSnapshot);
}

YrEntityInfo::YrEntityInfo(const YrEntityInfo& other) : pimpl_(detail::CopyPimpl(other.pimpl_)) {}

YrEntityInfo& YrEntityInfo::operator=(const YrEntityInfo& other) {
  if (this != &other) pimpl_ = detail::CopyPimpl(other.pimpl_);
  return *this;
}

YrEntityInfo::~YrEntityInfo() = default;

unsigned int YrEntityInfo::Size() const {
  return pimpl_ ? static_cast<unsigned int>(pimpl_->modules.size()) : 0;
}

bool YrEntityInfo::GetEntity(unsigned int index, unsigned int* module, unsigned int* type,
                             unsigned short* version, std::vector<unsigned int>* external_ids,
                             std::vector<YrType>* external_types,
                             std::vector<YrLabel>* external_labels,
                             std::vector<unsigned int>* internal_ids,
                             std::vector<YrType>* internal_types,
                             std::vector<YrLabel>* internal_labels) const {
  // Size gives 0 when there is no body, so this test also guards the dereferences below. With
  // three types, 0 to 2 pass and 3 is refused.
  if (index >= Size()) return false;
  if (module) *module = pimpl_->modules[index];
  if (type) *type = pimpl_->types[index];
  if (version) *version = pimpl_->versions[index];
  // Appending can allocate, so it runs under RunsToEnd, whose answer is returned. Module, type and
  // version are already written by then, also when the answer is false.
  return detail::RunsToEnd([&] {
    detail::AppendFields(pimpl_->external[index], external_ids, external_types, external_labels);
    detail::AppendFields(pimpl_->internal[index], internal_ids, internal_types, internal_labels);
  });
}

}  // namespace TALVOR::KIVAN::DB
