#include "host/factory.h"

#include <algorithm>

#include "host/object_store.h"
#include "host/persist.h"
#include "schema/schema_registry.h"
#include "store/system_fields.h"
#include "util/catch_all.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

constexpr bool kExternal = true;
constexpr bool kInternal = false;

// Whether every default of a block went in as a new field and every write took, so that nothing
// was reported and a copy of the block is what the next one would get.
struct YrDefaultsRun {
  bool clean = true;
};

// Applies the defaults that one of the schema registry's listing operations gives.
template <typename List, typename... Owner>
bool ApplyDefaults(YrDefaultsRun& run, YrFieldStore store, List list, Owner... owner) {
  YrSchemaRegistry::Ids ids;
  YrSchemaRegistry::Descs descs;
  (YrSchemaRegistry::GetInstance().*list)(owner..., ids, descs);
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const bool had = store.HasField(ids[i]);
    if (!store.ApplyDefault(ids[i], *descs[i])) return false;
    if (had || !store.HasField(ids[i])) run.clean = false;
  }
  return true;
}

// Held by the object store; null when a default cannot be applied.
template <typename Obj, typename Data, typename List>
YrObj* NewObjOfKind(std::unique_ptr<Data> data, List list_kind_properties) {
  YrDefaultsRun run;
  if (!ApplyDefaults(run, data->SelectStore(kInternal), list_kind_properties)) return nullptr;
  auto object = std::make_unique<Obj>();
  object->SetData(std::move(data));
  return YrObjectStore::GetInstance().Add(std::move(object));
}

// The type's come after the kind's properties, which therefore win over a type's property of the
// same id.
bool ApplyEntityDefaults(YrDefaultsRun& run, YrEntityData& data, const YrEntityDef& def) {
  if (!ApplyDefaults(run, data.SelectStore(kInternal), &YrSchemaRegistry::ListEntityKindProperties))
    return false;
  if (data.WriteFlags(def.flags) != 0) run.clean = false;
  if (def.name && data.WriteName(StoredName(*def.name)) != 0) run.clean = false;
  return ApplyDefaults(run, data.SelectStore(kExternal), &YrSchemaRegistry::CollectFields, &def) &&
         ApplyDefaults(run, data.SelectStore(kInternal), &YrSchemaRegistry::CollectProperties,
                       &def);
}

// The field stores share the prototype's group maps, which each copies before its first change of
// them: many entities never change some, such as an empty group. The values are copied at once, as
// nearly every entity writes some of both stores' while it is made and linked, and a copy made then
// would cost a step of its own.
void ShareDefaults(const YrEntityData& prototype, YrEntityData& data) {
  prototype.Header().CopyTo(data.Header());
  prototype.GetGeomGroupMap().DeepCopyTo(data.GetGeomGroupMap());
  for (const bool side : {kExternal, kInternal}) {
    const YrFieldStore defaults = prototype.SelectStore(side);
    YrFieldStore store = data.SelectStore(side);
    store.LoadValues(defaults.Values().DeepCopy());
    store.LoadGroups(YrFieldStore::GroupMap(defaults.Groups()));
  }
}

}  // namespace

YrDbBaseObj* YrFactory::Create() {
  return CatchAll(nullptr, [this] { return Stamped(NewEmptyObj()); });
}

void YrFactory::Delete(YrDbBaseObj* object) {
  ForgetBlockMadeLast(object);
  YrObjectStore::GetInstance().Remove(object);
}

YrObj* YrFactory::CreateWithDefaults() { return Stamped(NewDefaultObj()); }

YrObj* YrFactory::Stamped(YrObj* object) const {
  if (object) object->SetStamp(stamp_);
  return object;
}

void YrFactoryEntity::RaiseVersion(std::uint16_t version) {
  SetVersion(std::max(GetVersion(), version));
}

YrObj* YrFactoryEntity::NewEmptyObj() const { return YrObjectStore::GetInstance().NewEntityObj(); }

YrObj* YrFactoryEntity::NewDefaultObj() const {
  std::unique_ptr<YrEntityData> data = NewDefaultData();
  if (!data) return nullptr;
  YrObjEntity* entity = YrObjectStore::GetInstance().NewEntityObj();
  entity->SetData(std::move(data));
  return entity;
}

// A prototype of the registry's present state stands for the type's record, which it was built
// from: every change of the registry, an unregistered type too, makes it stale. So the record is
// looked up only when the defaults are built step by step.
std::unique_ptr<YrEntityData> YrFactoryEntity::NewDefaultData() const {
  const YrSchemaRegistry& registry = YrSchemaRegistry::GetInstance();
  const std::uint64_t generation = registry.Generation();
  const bool current =
      prototype_.valid && prototype_.generation == generation && prototype_.version == GetVersion();
  if (current && prototype_.data) {
    auto data = std::make_unique<YrEntityData>(/*tracking=*/false);
    ShareDefaults(*prototype_.data, *data);
    return data;
  }
  const YrEntityDef* def = registry.FindEntity(GetModule(), GetType());
  if (!def) return nullptr;
  auto data = MakeEntityData(GetModule(), GetType(), GetVersion(), /*tracking=*/false);
  YrDefaultsRun run;
  if (!ApplyEntityDefaults(run, *data, *def)) return nullptr;
  if (!current) {
    std::unique_ptr<YrEntityData> copy;
    if (run.clean) {
      copy = std::make_unique<YrEntityData>(/*tracking=*/false);
      data->DeepCopyTo(*copy);
      for (const bool side : {kExternal, kInternal}) copy->SelectStore(side).MarkDefaults();
    }
    prototype_ = {generation, GetVersion(), true, std::move(copy)};
  }
  return data;
}

template <typename Obj, std::uint32_t kType>
YrObj* YrBuiltInFactory<Obj, kType>::NewEmptyObj() const {
  return YrObjectStore::GetInstance().Add(std::make_unique<Obj>());
}

template class YrBuiltInFactory<YrObjRoot, kRootType>;
template class YrBuiltInFactory<YrObjTask, kTaskType>;

YrObj* YrFactoryRoot::NewDefaultObj() const {
  return NewObjOfKind<YrObjRoot>(MakeRootData(kBaseModule, kRootType, 0, /*tracking=*/false),
                                 &YrSchemaRegistry::ListRootKindProperties);
}

YrObj* YrFactoryTask::NewDefaultObj() const {
  return NewObjOfKind<YrObjTask>(MakeTaskData(kBaseModule, kTaskType, 0, /*tracking=*/false),
                                 &YrSchemaRegistry::ListTaskKindProperties);
}

}  // namespace TALVOR::KIVAN::DB::detail
