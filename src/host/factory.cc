#include "host/factory.h"

#include <algorithm>

#include "host/object_store.h"
#include "schema/schema_registry.h"
#include "store/system_fields.h"
#include "util/catch_all.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

constexpr bool kExternal = true;
constexpr bool kInternal = false;

// Applies the defaults that one of the schema registry's listing operations gives.
template <typename List, typename... Owner>
bool ApplyDefaults(YrFieldStore& store, List list, Owner... owner) {
  YrSchemaRegistry::Ids ids;
  YrSchemaRegistry::Descs descs;
  (YrSchemaRegistry::GetInstance().*list)(owner..., ids, descs);
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (!store.ApplyDefault(ids[i], *descs[i])) return false;
  }
  return true;
}

// Null when a default cannot be applied.
template <typename Obj, typename Data, typename List>
std::unique_ptr<Obj> NewObjOfKind(std::unique_ptr<Data> data, List list_kind_properties) {
  if (!ApplyDefaults(data->SelectStore(kInternal), list_kind_properties)) return nullptr;
  auto object = std::make_unique<Obj>();
  object->SetData(std::move(data));
  return object;
}

// Comes after the kind's properties, which therefore win over a type's property of the same id.
bool ApplyTypeDefaults(YrEntityData& data, const YrEntityDef* def) {
  data.WriteFlags(def->flags);
  if (def->name) data.WriteName(StoredName(*def->name));
  return ApplyDefaults(data.SelectStore(kExternal), &YrSchemaRegistry::CollectFields, def) &&
         ApplyDefaults(data.SelectStore(kInternal), &YrSchemaRegistry::CollectProperties, def);
}

}  // namespace

YrDbBaseObj* YrFactory::Create() {
  return CatchAll(nullptr, [this] { return Adopt(NewEmptyObj()); });
}

void YrFactory::Delete(YrDbBaseObj* object) { YrObjectStore::GetInstance().Remove(object); }

YrObj* YrFactory::CreateWithDefaults() { return Adopt(NewDefaultObj()); }

YrObj* YrFactory::Adopt(std::unique_ptr<YrObj> object) const {
  if (!object) return nullptr;
  object->Stamp(GetModule(), GetType(), GetVersion());
  return YrObjectStore::GetInstance().Add(std::move(object));
}

void YrFactoryEntity::RaiseVersion(std::uint16_t version) {
  version_ = std::max(version_, version);
}

std::unique_ptr<YrObj> YrFactoryEntity::NewEmptyObj() const {
  return std::make_unique<YrObjEntity>();
}

std::unique_ptr<YrObj> YrFactoryEntity::NewDefaultObj() const {
  const YrEntityDef* def = YrSchemaRegistry::GetInstance().FindEntity(module_, type_);
  if (!def) return nullptr;
  auto entity =
      NewObjOfKind<YrObjEntity>(MakeEntityData(module_, type_, version_, /*tracking=*/false),
                                &YrSchemaRegistry::ListEntityKindProperties);
  if (!entity || !ApplyTypeDefaults(*entity->GetData(), def)) return nullptr;
  return entity;
}

std::unique_ptr<YrObj> YrFactoryRoot::NewDefaultObj() const {
  return NewObjOfKind<YrObjRoot>(MakeRootData(kBaseModule, kRootType, 0, /*tracking=*/false),
                                 &YrSchemaRegistry::ListRootKindProperties);
}

std::unique_ptr<YrObj> YrFactoryTask::NewDefaultObj() const {
  return NewObjOfKind<YrObjTask>(MakeTaskData(kBaseModule, kTaskType, 0, /*tracking=*/false),
                                 &YrSchemaRegistry::ListTaskKindProperties);
}

}  // namespace TALVOR::KIVAN::DB::detail
