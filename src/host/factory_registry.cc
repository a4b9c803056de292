#include "host/factory_registry.h"

#include "host/known_types.h"
#include "schema/host_hooks.h"
#include "util/process_wide.h"

namespace TALVOR::KIVAN::DB::detail {

bool LogFactory(YrFactory* factory) {
  const auto class_key =
      static_cast<std::int64_t>(TypeKey(factory->GetModule(), factory->GetType()));
  return YrDbBaseFacLog(kBlockFamily, class_key, factory, [](YrDbBaseFac*) {}) == 0;
}

void UnLogFactory(std::uint32_t module, std::uint32_t type) {
  YrDbBaseFacUnLog(kBlockFamily, static_cast<std::int64_t>(TypeKey(module, type)));
}

YrFactoryRegistry& YrFactoryRegistry::GetInstance() {
  return YrProcessWide<YrFactoryRegistry>::Get();
}

YrFactory* YrFactoryRegistry::Insert(std::unique_ptr<YrFactory> factory) {
  if (!factory) return nullptr;
  const YrTypeKey key = TypeKey(factory->GetModule(), factory->GetType());
  return factories_.try_emplace(key, std::move(factory)).first->second.get();
}

YrFactory* YrFactoryRegistry::Find(std::uint32_t module, std::uint32_t type) const {
  const YrTypeKey key = TypeKey(module, type);
  if (last_found_ && key == last_key_) return last_found_;
  const auto found = factories_.find(key);
  if (found == factories_.end()) return nullptr;
  last_key_ = key;
  last_found_ = found->second.get();
  return last_found_;
}

YrFactoryEntity* YrFactoryRegistry::FindEntity(std::uint32_t module, std::uint32_t type) const {
  return dynamic_cast<YrFactoryEntity*>(Find(module, type));
}

YrFactoryRoot* YrFactoryRegistry::RootFactory() const {
  return dynamic_cast<YrFactoryRoot*>(Find(kBaseModule, kRootType));
}

YrFactoryTask* YrFactoryRegistry::TaskFactory() const {
  return dynamic_cast<YrFactoryTask*>(Find(kBaseModule, kTaskType));
}

std::vector<YrFactory*> YrFactoryRegistry::ListAll() const {
  std::vector<YrFactory*> all;
  for (const auto& [key, factory] : factories_) all.push_back(factory.get());
  return all;
}

int YrFactoryRegistry::Init() {
  Insert(std::make_unique<YrFactoryRoot>());
  Insert(std::make_unique<YrFactoryTask>());
  Insert(std::make_unique<YrFactoryEntity>(kBaseModule, kFallbackType, 0));
  std::vector<int> modules, types;
  GetKnownTypes(modules, types);
  for (std::size_t i = 0; i < modules.size(); ++i) {
    Insert(std::make_unique<YrFactoryEntity>(modules[i], types[i], 0));
  }
  for (YrFactory* factory : ListAll()) {
    if (!LogFactory(factory)) return -1;
  }
  return 0;
}

void YrFactoryRegistry::Exit() {
  for (const auto& [key, factory] : factories_) UnLogFactory(ModuleOf(key), TypeOf(key));
  factories_.clear();
  last_found_ = nullptr;
}

int YrFactoryRegistry::EnsureEntityFactory(const YrEntityDef& def) {
  // Also before Init: an entity factory under these keys would keep the real ones out for good.
  const YrTypeKey key = TypeKey(def.module, def.type);
  if (key == kRootKey || key == kTaskKey) return -1;
  Insert(std::make_unique<YrFactoryEntity>(def.module, def.type, def.version));
  return RaiseEntityVersion(def);
}

int YrFactoryRegistry::RaiseEntityVersion(const YrEntityDef& def) {
  YrFactoryEntity* factory = FindEntity(def.module, def.type);
  if (!factory) return -1;
  factory->RaiseVersion(def.version);
  return 0;
}

int OnTypeRegistered(const YrEntityDef& def) {
  return YrFactoryRegistry::GetInstance().EnsureEntityFactory(def);
}

int OnTypeRevised(const YrEntityDef& def) {
  return YrFactoryRegistry::GetInstance().RaiseEntityVersion(def);
}

}  // namespace TALVOR::KIVAN::DB::detail
