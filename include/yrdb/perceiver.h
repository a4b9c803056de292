// Perceivers: a module's observers of the changes to the entities of one type. The root and tasks
// are never announced.

#pragma once

#include "yrdb/export.h"
#include "yrdb/helper.h"
#include "yrdb/types.h"

namespace TALVOR::KIVAN::DB {

class YRDB_EXPORT YrPerceiver {
 public:
  virtual ~YrPerceiver() = default;

  // Before an entity is changed or deleted. A perceiver cannot stop that.
  virtual void OnChange(unsigned int module, unsigned int type, YrHandle entity,
                        YrHelper::YrHelperPimpl* access) = 0;

  // When an access object on an entity is destroyed.
  virtual void OnRelease(unsigned int module, unsigned int type, YrHandle entity,
                         YrHelper::YrHelperPimpl* access) = 0;
};

extern "C" {

// Perceivers are told in the order of their registration. The perceiver stays the caller's, and
// must live until DelPerceiver. Answers 0, or -1 for null, for a perceiver that is registered
// already (for any type), and while a write is under way.
YRDB_EXPORT int AddPerceiver(unsigned int module, unsigned int type, YrPerceiver* perceiver);

// Allowed at any time, also from a callback. The perceiver is not called afterwards.
YRDB_EXPORT void DelPerceiver(YrPerceiver* perceiver);

}  // extern "C"

}  // namespace TALVOR::KIVAN::DB
