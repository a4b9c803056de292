// Bringing a block that was just read from a part up to the schema now registered: the registered
// version and fields of an entity's type, the properties of its kind and type, and the type's field
// migrations.

#pragma once

#include "store/obj_data.h"

namespace TALVOR::KIVAN::DB::detail {

// Each answers 0, or -1 at the first default that cannot be applied; what was added before stays,
// but an entity keeps its stored version. A failed allocation is such a failure. Only fields and
// properties that the block lacks are added. Tracking is off meanwhile, so that none of this counts
// as a change: the block leaves with its change record as it came. So the block must share nothing
// with another, as a block that was just read shares nothing.

// An entity of an unregistered type is left as it is. One stored at an older version is raised to
// the registered version, keeps the stored one as its last version, and gets the registered fields
// that it lacks; then the kind's and the type's properties; then the migrations whose range holds
// the stored version, with the registered version at or above their to-version.
int UpgradeEntityData(YrEntityData& data) noexcept;

// The properties of the root kind and of the task kind.
int UpgradeRootData(YrRootData& data) noexcept;
int UpgradeTaskData(YrTaskData& data) noexcept;

// A task is a YrRootData too, but has the properties of its own kind.
int UpgradeRootData(YrTaskData& data) = delete;

}  // namespace TALVOR::KIVAN::DB::detail
