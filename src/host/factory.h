// The factories of entities, the root and tasks. The host gets empty objects from them, and the
// library new objects that hold the registered defaults.

#pragma once

#include <cstdint>
#include <memory>

#include "host/obj.h"
#include "host/orra/blocks.h"

namespace TALVOR::KIVAN::DB::detail {

// The host's family of all blocks of this library.
constexpr std::int64_t kBlockFamily = 2;

// An object that a factory makes carries the factory's module, type and version, and lives in
// YrObjectStore until Delete.
class YrFactory : public YrDbBaseFac {
 public:
  YrDbBaseObj* Create() final;  // Without a data block.
  void Delete(YrDbBaseObj* object) final;

  // With change tracking off. Null for an entity type that is not registered.
  YrObj* CreateWithDefaults();

  // Plain members rather than virtual calls: every object made, a snapshot's too, is stamped.
  std::uint32_t GetModule() const { return module_; }
  std::uint32_t GetType() const { return type_; }
  std::uint16_t GetVersion() const { return version_; }

 protected:
  YrFactory(std::uint32_t module, std::uint32_t type, std::uint16_t version)
      : module_(module),
        type_(type),
        version_(version),
        stamp_(YrObjStamps::NumberOf(module, type, version)) {}

  void SetVersion(std::uint16_t version) {
    stamp_ = YrObjStamps::NumberOf(module_, type_, version);
    version_ = version;
  }

 private:
  // Both are held by YrObjectStore once made.
  virtual YrObj* NewEmptyObj() const = 0;
  virtual YrObj* NewDefaultObj() const = 0;  // Null on failure.

  YrObj* Stamped(YrObj* object) const;  // Passes null on.

  std::uint32_t module_;
  std::uint32_t type_;
  std::uint16_t version_;
  std::uint32_t stamp_;  // The three above as a number of YrObjStamps, as objects keep them.
};

class YrFactoryEntity final : public YrFactory {
 public:
  YrFactoryEntity(std::uint32_t module, std::uint32_t type, std::uint16_t version)
      : YrFactory(module, type, version) {}

  void RaiseVersion(std::uint16_t version);  // Never lowers it.

 private:
  YrObj* NewEmptyObj() const override;
  YrObj* NewDefaultObj() const override;

  // A new block with the registered defaults, or null when the type is not registered or a default
  // cannot be applied.
  std::unique_ptr<YrEntityData> NewDefaultData() const;

  // The defaults as the last block built for this schema state got them, copied whole into each
  // new block. Only defaults that every new block gets the same way, without a report, are kept:
  // a field that a default cannot add shows its report again for every block, built step by step.
  struct Prototype {
    std::uint64_t generation = 0;
    std::uint16_t version = 0;
    bool valid = false;                  // For this generation and version.
    std::unique_ptr<YrEntityData> data;  // Null when the defaults must be built step by step.
  };
  mutable Prototype prototype_;
};

template <typename Obj, std::uint32_t kType>
class YrBuiltInFactory : public YrFactory {
 public:
  YrBuiltInFactory() : YrFactory(kBaseModule, kType, 0) {}

 private:
  YrObj* NewEmptyObj() const final;
};

class YrFactoryRoot final : public YrBuiltInFactory<YrObjRoot, kRootType> {
  YrObj* NewDefaultObj() const override;
};

class YrFactoryTask final : public YrBuiltInFactory<YrObjTask, kTaskType> {
  YrObj* NewDefaultObj() const override;
};

extern template class YrBuiltInFactory<YrObjRoot, kRootType>;
extern template class YrBuiltInFactory<YrObjTask, kTaskType>;

}  // namespace TALVOR::KIVAN::DB::detail
