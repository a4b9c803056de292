// The owner of every object that a factory has made, whether the host holds it or nobody has
// stored it yet. What is left at unload is destroyed then.

#pragma once

#include <cstddef>
#include <memory>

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
  // object destroyed already.
  void Remove(const YrDbBaseObj* object) {
    if (objects_.Erase(object)) delete object;
  }

  std::size_t Size() const { return objects_.Size(); }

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
  YrAddressSet objects_;  // Of YrObj as YrDbBaseObj, owned.
};

}  // namespace TALVOR::KIVAN::DB::detail
