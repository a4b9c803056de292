// How a module says which values carry over to new fields when an entity that was stored at an
// older version of its type is read: each migration names an old and a new field of the type.

#pragma once

#include <memory>

#include "yrdb/export.h"

namespace TALVOR::KIVAN::DB {
namespace detail {
struct YrAlterHelperPimpl;
}

// A helper that has run out of memory fails in Alter; it never files migrations with a piece
// missing.
class YRDB_EXPORT YrAlterHelper {
 public:
  YrAlterHelper();
  YrAlterHelper(const YrAlterHelper&) = delete;
  YrAlterHelper& operator=(const YrAlterHelper&) = delete;
  ~YrAlterHelper();

  // Both are 0 until set.
  void SetModule(unsigned int module);
  void SetType(unsigned int type);

  // An entity stored at a version in [from_version, to_version), of a type now registered at
  // to_version or later, gets the old field's value, converted to the new field's kind, in place of
  // the new field's default. The versions are compared as unsigned 16-bit numbers. Migrations do
  // not chain: each is tested against the stored version. False only when memory ran out.
  bool AddMigrateField(short from_version, short to_version, unsigned int old_field,
                       unsigned int new_field);

  // Kept with the migrations; the upgrade does not use it.
  void SetUpgradeRefer();

  // Files a copy of the migrations. The first migrations filed for a type stay: a later Alter for
  // it changes nothing and still answers true. False only when memory ran out.
  bool Alter();

 private:
  std::unique_ptr<detail::YrAlterHelperPimpl> pimpl_;
};

}  // namespace TALVOR::KIVAN::DB
