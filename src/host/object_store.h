// The owner of every object that a factory has made, whether the host holds it or nobody has
// stored it yet. What is left at unload is destroyed then.

#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "host/obj.h"
#include "util/process_wide.h"

namespace TALVOR::KIVAN::DB::detail {

// Each object knows its slot, so adding and removing one costs no search and no node.
class YrObjectStore {
 public:
  static YrObjectStore& GetInstance() { return YrProcessWide<YrObjectStore>::Get(); }

  YrObjectStore() = default;
  YrObjectStore(const YrObjectStore&) = delete;
  YrObjectStore& operator=(const YrObjectStore&) = delete;
  ~YrObjectStore() {
    for (YrObj* object : objects_) delete object;
  }

  YrObj* Add(std::unique_ptr<YrObj> object) {
    objects_.push_back(object.get());  // If it throws, the object is freed with `object`.
    object->store_slot_ = objects_.size() - 1;
    return object.release();
  }

  // Destroys the object, if it is one of the store's. Any live object may be passed.
  void Remove(const YrDbBaseObj* object) {
    const auto* held = dynamic_cast<const YrObj*>(object);
    if (!held || held->store_slot_ >= objects_.size() || objects_[held->store_slot_] != held) {
      return;
    }
    YrObj* last = objects_.back();
    last->store_slot_ = held->store_slot_;
    objects_[held->store_slot_] = last;
    objects_.pop_back();
    delete held;
  }

  std::size_t Size() const { return objects_.size(); }

 private:
  std::vector<YrObj*> objects_;  // Owned.
};

}  // namespace TALVOR::KIVAN::DB::detail
