// A plug-in other than the library: blocks that hold one value of each stream width, and the
// factory that makes them.

#pragma once

#include <cstdint>
#include <memory>
#include <tuple>
#include <unordered_map>

#include "host/orra/blocks.h"

class DummyObj : public YrDbBaseObj {
 public:
  using Values = std::tuple<char, std::int16_t, std::int32_t, std::int64_t, float, double>;

  // The order of these calls is the order of the values in the stream. With omits_last_value set,
  // the double is not passed to the stream and keeps its value here.
  int Io(YrOmStream* stream) override {
    auto& [c, s, i, l, f, d] = values;
    OmIoChar(stream, &c);
    OmIoShort(stream, &s);
    OmIoInt(stream, &i);
    OmIoInt64(stream, &l);
    OmIoFloat(stream, &f);
    if (!omits_last_value) OmIoDouble(stream, &d);
    return 0;
  }
  // A target of another type is left unchanged and still gives 0. Only the values are copied, not
  // the two flags.
  int CopyTo(YrDbBaseObj* target) override {
    if (refuses_copy) return -1;
    if (auto* copy = dynamic_cast<DummyObj*>(target)) copy->values = values;
    return 0;
  }
  int OnNetMsg(YrObjMsg*) override { return 0; }
  int OnIdxMap(YrObjMsg*) override { return 0; }
  int OnAuxMsgA(YrObjMsg*) override { return 0; }
  int OnNameMsg(YrObjMsg*) override { return 0; }
  int OnAuxMsgB(YrObjMsg*) override { return 0; }
  int OnAuxMsgC(YrObjMsg*) override { return 0; }
  int OnUserMsg(YrObjMsg*) override { return 0; }

  // Starts as all zeros, since the tuple's default constructor value-initialises its elements.
  Values values;
  bool omits_last_value = false;
  bool refuses_copy = false;
};

// Logged with the host for its own lifetime.
class DummyFactory : public YrDbBaseFac {
 public:
  DummyFactory(std::int64_t family, std::int64_t class_key) : family_(family), key_(class_key) {
    YrDbBaseFacLog(family_, key_, this, nullptr);
  }
  ~DummyFactory() override { YrDbBaseFacUnLog(family_, key_); }

  YrDbBaseObj* Create() override {
    auto object = std::make_unique<DummyObj>();
    // The flag is taken at creation, so changing it on the factory later does not affect objects
    // already made.
    object->omits_last_value = new_objects_omit_last_value;
    // Taken before the move below, which leaves the unique_ptr null.
    YrDbBaseObj* address = object.get();
    objects_.emplace(address, std::move(object));
    return address;
  }
  // The map owns the objects, so erasing the entry destroys the object; an address that is not in
  // the map does nothing.
  void Delete(YrDbBaseObj* object) override { objects_.erase(object); }

  // The new block's index, or -1.
  int AddBlock(const DummyObj::Values& values = {}) {
    // Lives on the stack and not in objects_, so live_objects() does not count it and it is gone
    // on return.
    DummyObj free_object;
    free_object.values = values;
    WsObjHandle handle;
    return CdBaseBlkCreate(family_, key_, &free_object, &handle) == 0 ? handle.index : -1;
  }

  std::size_t live_objects() const { return objects_.size(); }

  bool new_objects_omit_last_value = false;

 private:
  std::int64_t family_;
  std::int64_t key_;
  std::unordered_map<YrDbBaseObj*, std::unique_ptr<DummyObj>> objects_;
};

// Null when the object at the index is not a DummyObj.
inline DummyObj* DummyAt(int index) {
  const WsObjHandle handle{index};
  return dynamic_cast<DummyObj*>(CdBaseBlkGetImplUtil(&handle));
}
