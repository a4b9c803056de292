// The name of the access object for one entity. A perceiver is handed the one that makes the
// change, as an opaque pointer.

#pragma once

#include "yrdb/export.h"

namespace TALVOR::KIVAN::DB {

class YRDB_EXPORT YrHelper {
 public:
  class YrHelperPimpl;

  YrHelper() = delete;
};

}  // namespace TALVOR::KIVAN::DB
