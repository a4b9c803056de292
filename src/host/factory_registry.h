// The owner of the library's factories, one per (module, type), and the place where they are logged
// with the host and taken back.

#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "host/factory.h"
#include "schema/schema_registry.h"
#include "store/type_key.h"

namespace TALVOR::KIVAN::DB::detail {

// The host only borrows a logged factory.
bool LogFactory(YrFactory* factory);
void UnLogFactory(std::uint32_t module, std::uint32_t type);

// A factory lives until Exit. Lookups give null where there is none of the class asked for.
class YrFactoryRegistry {
 public:
  static YrFactoryRegistry& GetInstance();
  static YrFactory* Lookup(std::uint32_t module, std::uint32_t type) {
    return GetInstance().Find(module, type);
  }

  // The host must not keep a factory of a library that is gone, even if nobody called Exit.
  ~YrFactoryRegistry() { Exit(); }

  // Returns the factory that holds the key afterwards: a taken key keeps its own.
  YrFactory* Insert(std::unique_ptr<YrFactory> factory);

  YrFactory* Find(std::uint32_t module, std::uint32_t type) const;
  YrFactoryEntity* FindEntity(std::uint32_t module, std::uint32_t type) const;
  YrFactoryRoot* RootFactory() const;
  YrFactoryTask* TaskFactory() const;
  std::vector<YrFactory*> ListAll() const;

  // Adds the built-in factories and logs all that the registry then holds; -1 at the first that the
  // host refuses. Factories made later are not logged.
  int Init();
  void Exit();

  // Both raise the entity factory of the type to the record's version and answer 0 or -1. Only the
  // first makes a factory that is missing.
  int EnsureEntityFactory(const YrEntityDef& def);
  int RaiseEntityVersion(const YrEntityDef& def);

 private:
  std::unordered_map<YrTypeKey, std::unique_ptr<YrFactory>> factories_;
  // The factory found last, as the blocks that a run goes through are mostly of one type: a hit
  // costs no hash and no bucket's division. A factory stays until Exit, which forgets it.
  mutable YrTypeKey last_key_ = 0;
  mutable YrFactory* last_found_ = nullptr;
};

}  // namespace TALVOR::KIVAN::DB::detail
