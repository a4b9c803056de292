#include "host/persist.h"

#include <type_traits>
#include <utility>

#include "host/factory_registry.h"
#include "host/known_types.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

template <typename Obj>
bool Persist(Obj*& object, YrObjHandle* handle) {
  // An object that is a block already must not be destroyed under the host.
  if (!object || !object->IsTemporary() || WgOm.ready == 0) return false;

  constexpr bool is_entity = std::is_same_v<Obj, YrObjEntity>;
  const std::uint32_t module = object->GetModule(), type = object->GetType();
  const bool falls_back = is_entity && !IsKnownType(module, type);
  const auto class_key =
      static_cast<std::int64_t>(falls_back ? kFallbackKey : TypeKey(module, type));
  YrDbBaseFac* maker =
      is_entity ? YrFactoryRegistry::Lookup(module, type) : YrDbBaseFacGet(kBlockFamily, class_key);
  if (!maker || CdBaseBlkCreate(kBlockFamily, class_key, object, handle) != 0) return false;

  Obj* stored = dynamic_cast<Obj*>(CdBaseBlkGetImplUtil(handle));
  if (!stored) return false;
  maker->Delete(std::exchange(object, stored));
  return true;
}

template <typename Obj>
bool Save(Obj*& object, int& index) {
  YrObjHandle handle;
  if (!Persist(object, &handle)) return false;
  index = handle.index;
  return true;
}

}  // namespace

bool PersistEntityObj(YrObjEntity*& object, YrObjHandle* handle) { return Persist(object, handle); }
bool PersistRootObj(YrObjRoot*& object, YrObjHandle* handle) { return Persist(object, handle); }
bool PersistTaskObj(YrObjTask*& object, YrObjHandle* handle) { return Persist(object, handle); }

bool SaveEntityObj(YrObjEntity*& object, int& index) { return Save(object, index); }
bool SaveRootObj(YrObjRoot*& object, int& index) { return Save(object, index); }
bool SaveTaskObj(YrObjTask*& object, int& index) { return Save(object, index); }

}  // namespace TALVOR::KIVAN::DB::detail
