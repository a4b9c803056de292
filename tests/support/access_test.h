// The fixture of the access objects' tests: an entity type with a field of each shape that they
// work on, entities set to a flag word and a refer count, and perceivers that log what they see.

#pragma once

#include <functional>
#include <memory>

#include "host/index_bridge.h"
#include "store/system_fields.h"
#include "support/part_test.h"
#include "yrdb/handle.h"
#include "yrdb/helper_pimpl.h"
#include "yrdb/perceiver.h"

namespace TALVOR::KIVAN::DB::detail {

using Access = YrHelper::YrHelperPimpl;

// Registered as "holder", referable, with kWeight = 7, a handle kLink, bytes kText = "abc" and a
// handle group kLinks.
constexpr EntityType kHolder = {1, 11};
constexpr std::uint32_t kLink = 5;
constexpr std::uint32_t kText = 6;
constexpr std::uint32_t kLinks = 8;
constexpr std::uint32_t kOwned = 0xFFFFFFFF;

// Logs each call as "change 1/10 #5" or "release 1/10 #5"; a change also runs the reaction.
class Watcher : public YrPerceiver {
 public:
  void OnChange(unsigned module, unsigned type, YrHandle entity, Access* access) override {
    Record("change", module, type, entity);
    if (reaction) reaction(access);
  }
  void OnRelease(unsigned module, unsigned type, YrHandle entity, Access*) override {
    Record("release", module, type, entity);
  }

  Texts log;
  std::function<void(Access*)> reaction;

 private:
  void Record(const char* what, unsigned module, unsigned type, YrHandle entity) {
    log.push_back(std::string(what) + " " + std::to_string(module) + "/" + std::to_string(type) +
                  " #" + std::to_string(entity.index));
  }
};

class AccessTest : public PartTest {
 protected:
  void SetUp() override {
    PartTest::SetUp();
    YrRegisterHelper holder;
    holder.SetModule(kHolder.module);
    holder.SetType(kHolder.type);
    holder.SetVersion(3);
    holder.SetName("holder");
    holder.SetReferable(true);
    holder.AddField(kWeight, 7);
    holder.AddField(kLink, YR_TYPE_HANDLE);
    holder.AddField(kText, YrData<char>{"abc", 3});
    holder.AddGroupField(kLinks, YR_TYPE_HANDLE);
    ASSERT_TRUE(holder.Register());
  }

  static std::unique_ptr<Access> Open(const YrObj* object) {
    return std::make_unique<Access>(YrIdxToHandle(object->GetIdx()));
  }
  static std::unique_ptr<Access> Open(int index) {
    return std::make_unique<Access>(YrIdxToHandle(index));
  }

  // A stored entity of kListed with that flag word and refer count, and no change set open.
  static YrObjEntity* Target(std::uint32_t flags, std::uint32_t count) {
    YrObjEntity* entity = StoredEntity();
    entity->GetData()->WriteFlags(flags);
    entity->GetData()->WriteRefCount(count);
    entity->GetData()->GetChangeState().ResetCopies();
    return entity;
  }

  // A stored holder whose kLink holds `target`; the target's count is the test's to set.
  static YrObjEntity* HolderOf(int target) {
    YrObjEntity* holder = StoredEntity(kHolder);
    holder->GetData()->SelectStore(true).Write<YrHandle>(kLink, target);
    holder->GetData()->GetChangeState().ResetCopies();
    return holder;
  }

  // "deleted" once the index names no entity.
  static std::string CountOf(int index) {
    YrObjEntity* entity = nullptr;
    if (!GetEntityObj(index, &entity)) return "deleted";
    const std::uint32_t count = entity->GetData()->ReadRefCount();
    return count == kOwned ? "owned" : std::to_string(count);
  }

  static std::string LinkOf(const YrObjEntity* holder) {
    return Show(holder->GetData()->SelectStore(true), kLink);
  }

  static std::string ErrorLine(int index, const char* module, const char* type) {
    return "Db error: index = " + std::to_string(index) + ", module = " + module +
           ", type = " + type;
  }
  // The line for an entity of kListed or kHolder, and for an index that names none.
  static std::string ListedError(int index) {
    return ErrorLine(index, "1(V_MODULE_STRUCTURAL_BASE)", "10");
  }
  static std::string HolderError(int index) {
    return ErrorLine(index, "1(V_MODULE_STRUCTURAL_BASE)", "11");
  }
  static std::string NoEntityError(int index) {
    return ErrorLine(index, "4294967295", "4294967295");
  }

  static int Touches() { return simhost::CallCount(Call::kTouch); }
};

}  // namespace TALVOR::KIVAN::DB::detail
