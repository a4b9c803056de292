// YrEntityInfo: a snapshot of every entity type registered in the process, with its version, its
// fields and its own properties, handed out entry by entry.

#pragma once

#include <memory>
#include <vector>

#include "yrdb/export.h"
#include "yrdb/types.h"

namespace TALVOR::KIVAN::DB {
namespace detail {
struct YrEntityInfoPimpl;
}

// A value: copies hold their own snapshot. The snapshot does not follow later registrations. A
// snapshot that could not be taken for want of memory has no entries.
class YRDB_EXPORT YrEntityInfo {
 public:
  // Takes the snapshot, by ascending module, then type.
  YrEntityInfo();
  YrEntityInfo(const YrEntityInfo& other);
  YrEntityInfo& operator=(const YrEntityInfo& other);
  ~YrEntityInfo();

  unsigned int Size() const;

  // False, writing nothing, when index is not below Size. Otherwise each non-null pointer gets
  // the entry's value, and each non-null vector gets the ids, kinds or shapes of the type's
  // fields (external) or own properties (internal) appended by ascending id; vectors are not
  // cleared first. False also when memory runs out while appending.
  bool GetEntity(unsigned int index, unsigned int* module, unsigned int* type,
                 unsigned short* version, std::vector<unsigned int>* external_ids,
                 std::vector<YrType>* external_types, std::vector<YrLabel>* external_labels,
                 std::vector<unsigned int>* internal_ids, std::vector<YrType>* internal_types,
                 std::vector<YrLabel>* internal_labels) const;

 private:
  std::unique_ptr<detail::YrEntityInfoPimpl> pimpl_;
};

}  // namespace TALVOR::KIVAN::DB
