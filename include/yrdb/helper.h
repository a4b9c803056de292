// The name of the access object for one entity, which "yrdb/helper_pimpl.h" declares. A perceiver
// is handed the one that makes the change.

#pragma once

#include "yrdb/export.h"

namespace TALVOR::KIVAN::DB {

class YRDB_EXPORT YrHelper {
 public:
  class YrHelperPimpl;

  YrHelper() = delete;
};

}  // namespace TALVOR::KIVAN::DB
