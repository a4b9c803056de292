// A watch on an object of the library: whoever keeps a raw pointer to an object across host calls
// holds one, and hears when the host destroys the object or has it hand its block to another, so
// that neither the pointer nor the block's is used after.

#pragma once

namespace TALVOR::KIVAN::DB::detail {

class YrObj;

class YrObjWatch {
 public:
  YrObjWatch() = default;
  YrObjWatch(const YrObjWatch&) = delete;
  YrObjWatch& operator=(const YrObjWatch&) = delete;

  // The watched object, or null once it is gone or nothing is watched.
  YrObj* Watched() const { return watched_; }

 protected:
  // Inline (in "host/obj.h", where the object is whole), as every open and close of an access
  // object comes by.
  inline ~YrObjWatch();  // Stops watching.

  // Watches `object` (null: nothing) in place of what was watched before.
  inline void WatchObject(YrObj* object);

  // Runs while the watched object is destroyed, before its data block goes, and once the object
  // has moved its block to another object (as the host's undo has a block's object do).
  virtual void ObjectGone(YrObj* gone) = 0;

 private:
  friend class YrObj;

  YrObj* watched_ = nullptr;
  YrObjWatch* prev_ = nullptr;
  YrObjWatch* next_ = nullptr;
};

}  // namespace TALVOR::KIVAN::DB::detail
