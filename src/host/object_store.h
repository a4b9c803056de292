// The owner of every object that a factory has made, whether the host holds it or nobody has
// stored it yet. What is left at unload is destroyed then.

#pragma once

#include <cstddef>
#include <memory>
#include <unordered_map>

#include "host/obj.h"
#include "util/process_wide.h"

namespace TALVOR::KIVAN::DB::detail {

class YrObjectStore {
 public:
  static YrObjectStore& GetInstance() { return YrProcessWide<YrObjectStore>::Get(); }

  YrObj* Add(std::unique_ptr<YrObj> object) {
    YrObj* address = object.get();
    objects_.emplace(address, std::move(object));
    return address;
  }

  // Destroys the object, if it is one of the store's.
  void Remove(const YrDbBaseObj* object) { objects_.erase(object); }

  std::size_t Size() const { return objects_.size(); }

  // The object that holds the data block, or null. A walk over every object, for the rare caller
  // that knows the block but has lost its object.
  YrObj* HolderOf(const YrObjData* data) const {
    for (const auto& [address, object] : objects_) {
      if (data && object->GetData() == data) return object.get();
    }
    return nullptr;
  }

 private:
  std::unordered_map<const YrDbBaseObj*, std::unique_ptr<YrObj>> objects_;
};

}  // namespace TALVOR::KIVAN::DB::detail
