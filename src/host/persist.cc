#include "host/persist.h"

#include <type_traits>
#include <utility>

#include "host/factory_registry.h"
#include "host/known_types.h"
#include "host/object_store.h"
#include "host/orra/net_run.h"
#include "util/process_wide.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

// Process-wide, so that it goes with the objects when the library unloads.
struct YrBlockMadeLast {
  int index = kInvalidIndex;
  const YrDbBaseObj* object = nullptr;
  YrTypeKey key = 0;
};

YrBlockMadeLast& BlockMadeLast() { return YrProcessWide<YrBlockMadeLast>::Get(); }

// The host made the block from `object`, whose data block moved into the block's own object. When
// the host cannot hand that object out, it is the one that now holds the data and carries the
// block's index.
template <typename Obj>
Obj* BlockObject(const YrObjHandle* handle, const YrObjData* data) {
  if (auto* stored = CastFrom<Obj>(CdBaseBlkGetImplUtil(handle))) return stored;
  auto* holder = dynamic_cast<Obj*>(YrObjectStore::GetInstance().HolderOf(data));
  return holder && holder->GetIdx() == handle->index ? holder : nullptr;
}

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
  const YrObjData* data = object->GetData();
  if (!maker || CdBaseBlkCreate(kBlockFamily, class_key, object, handle) != 0) return false;

  Obj* stored = BlockObject<Obj>(handle, data);
  if (!stored) {
    // No object of the block holds the data, so the host left it with the caller's object. A block
    // without data would be written and read as an empty object: it goes again.
    YrOmNetDelIdx(handle->index);
    return false;
  }
  // The key that the host's class tells, or for an entity under the fallback class its own.
  const YrTypeKey key = falls_back ? TypeKey(stored->GetModule(), stored->GetType())
                                   : static_cast<YrTypeKey>(class_key);
  BlockMadeLast() = {handle->index, stored, key};
  Obj* const free_object = std::exchange(object, stored);
  if constexpr (is_entity) {
    if (!free_object->GetData()) {
      YrObjectStore::GetInstance().Retire(free_object);
      return true;
    }
  }
  maker->Delete(free_object);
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

// The block is the one made last while the host hands out the same object for the index: a block
// that is deleted or undone is no longer live, and one whose object the host's undo replaced has
// another; an object that is destroyed has been forgotten.
bool TypeOfBlockMadeLast(int index, YrTypeKey& key) {
  const YrBlockMadeLast& last = BlockMadeLast();
  if (index != last.index || !last.object) return false;
  const YrObjHandle handle{index};
  if (CdBaseBlkGetImplUtil(&handle) != last.object) return false;
  key = last.key;
  return true;
}

void ForgetBlockMadeLast(const YrDbBaseObj* object) {
  YrBlockMadeLast& last = BlockMadeLast();
  if (object == last.object) last = {};
}

}  // namespace TALVOR::KIVAN::DB::detail
