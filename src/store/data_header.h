// The header of a data block: the kind of object that it belongs to, the object's type, and the
// version of its data.

#pragma once

#include <cstdint>

#include "store/type_key.h"

namespace TALVOR::KIVAN::DB::detail {

enum class YrObjKind : std::uint8_t { kRoot = 1, kTask = 2, kEntity = 3 };

// Packed, so that an entity's lock fits into the last word of its block.
#pragma pack(push, 2)
class YrDataHeader {
 public:
  explicit YrDataHeader(YrObjKind kind)
      : YrDataHeader(kind, kUnknownId, kUnknownId, kUnknownVersion) {}
  YrDataHeader(YrObjKind kind, std::uint32_t module, std::uint32_t type, std::uint16_t version)
      : module_(module), type_(type), version_(version), last_version_(version), kind_(kind) {}

  YrObjKind Kind() const { return kind_; }
  std::uint32_t Module() const { return module_; }
  std::uint32_t Type() const { return type_; }
  std::uint16_t Version() const { return version_; }

  // The version that the data had when it was read; an upgrade raises only Version.
  std::uint16_t LastVersion() const { return last_version_; }

  void SetKind(YrObjKind kind) { kind_ = kind; }
  void SetModule(std::uint32_t module) { module_ = module; }
  void SetType(std::uint32_t type) { type_ = type; }
  void SetVersion(std::uint16_t version) { version_ = version; }
  void SetLastVersion(std::uint16_t version) { last_version_ = version; }

  void CopyTo(YrDataHeader& target) const { target = *this; }

 private:
  std::uint32_t module_;
  std::uint32_t type_;
  std::uint16_t version_;
  std::uint16_t last_version_;
  YrObjKind kind_;
};
#pragma pack(pop)

}  // namespace TALVOR::KIVAN::DB::detail
