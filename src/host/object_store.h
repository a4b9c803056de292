// The owner of every object that a factory has made, whether the host holds it or nobody has
// stored it yet. What is left at unload is destroyed then.

#pragma once

#include <cstddef>
#include <memory>
#include <utility>

#include "host/obj.h"
#include "util/address_set.h"
#include "util/process_wide.h"

namespace TALVOR::KIVAN::DB::detail {

class YrObjectStore {
 public:
  static YrObjectStore& GetInstance() { return YrProcessWide<YrObjectStore>::Get(); }

  YrObjectStore() = default;
  YrObjectStore(const YrObjectStore&) = delete;
  YrObjectStore& operator=(const YrObjectStore&) = delete;
  ~YrObjectStore() {
    objects_.ForEach([](const void* object) { delete static_cast<const YrDbBaseObj*>(object); });
  }

  YrObj* Add(std::unique_ptr<YrObj> object) {
    // By the address of the host's class, the one that Remove is given. If it throws, the object
    // is freed with `object`.
    objects_.Insert(static_cast<const YrDbBaseObj*>(object.get()));
    return object.release();
  }

  // Destroys the object, if it is one of the store's. Any address may be passed, even that of an
  // object destroyed already, or that of the idle entity object, nobody's until handed out again.
  void Remove(const YrDbBaseObj* object) {
    if (object != idle_ && objects_.Erase(object)) delete object;
  }

  // Every entity saved leaves the free object whose block moved into the block's own object: kept
  // idle rather than destroyed, it is the next one that NewEntityObj hands out, so that saving
  // entity after entity makes and frees no object for it. The object must be one of the store's,
  // free, and without a block, as a move leaves it (which also ends its watches).
  void Retire(YrObjEntity* object) {
    if (idle_) return Remove(object);
    idle_ = object;
  }

  // An entity object without a block, held by the store and yet to be stamped.
  YrObjEntity* NewEntityObj() {
    if (idle_) return std::exchange(idle_, nullptr);
    return static_cast<YrObjEntity*>(Add(std::make_unique<YrObjEntity>()));
  }

  // Without the idle entity object.
  std::size_t Size() const { return objects_.Size() - (idle_ ? 1 : 0); }

  // The object that holds the data block, or null. A walk over every object, for the rare caller
  // that knows the block but has lost its object.
  YrObj* HolderOf(const YrObjData* data) const {
    YrObj* holder = nullptr;
    objects_.ForEach([&](const void* address) {
      auto* object = static_cast<YrObj*>(static_cast<YrDbBaseObj*>(const_cast<void*>(address)));
      if (data && object->GetData() == data) holder = object;
    });
    return holder;
  }

 private:
  YrAddressSet objects_;         // Of YrObj as YrDbBaseObj, owned, the idle one too.
  YrObjEntity* idle_ = nullptr;  // Or null.
};

}  // namespace TALVOR::KIVAN::DB::detail
