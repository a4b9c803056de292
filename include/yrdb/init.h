// Start-up and shut-down. A module calls YrDbBaseInit before it makes objects and YrDbBaseExit when
// it is done. These, like every call into the library, belong on the host's thread.

#pragma once

#include "yrdb/export.h"

namespace TALVOR::KIVAN::DB {

extern "C" {

// Installs the built-in kinds, gives the host its factories and registers the quote types. Answers
// 0, or -1 at the first failure; what was done until then stays.
YRDB_EXPORT int YrDbBaseInit();

// Takes every factory back from the host and drops it. Registered descriptions and objects stay,
// but a type must be registered again to make new entities. Always 0.
YRDB_EXPORT int YrDbBaseExit();

}  // extern "C"

}  // namespace TALVOR::KIVAN::DB
