// What type registration needs from the host binding above it. Declared here and defined in
// src/host, so that the schema includes nothing of the host.

#pragma once

#include "schema/schema_registry.h"

namespace TALVOR::KIVAN::DB::detail {

// Each brings the type's entity factory up to the record's version and answers 0 or -1. Only a
// registration makes a factory that is missing.
int OnTypeRegistered(const YrEntityDef& def);
int OnTypeRevised(const YrEntityDef& def);

}  // namespace TALVOR::KIVAN::DB::detail
