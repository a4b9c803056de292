// The refer counts that handle fields keep in the entities they hold: AddRefer when a field comes
// to hold an index, ReleaseRefer when it lets go of one, which deletes an entity at its last
// reference. Neither takes an entity lock nor tests the perceivers' busy flag, so both may run
// inside a locked write of another entity.

#pragma once

#include <cstdint>

#include "store/kinds.h"

namespace TALVOR::KIVAN::DB::detail {

// A refusal under Escape answers 0 as a success does: look at `failed` before the handle is stored
// or dropped.
struct [[nodiscard]] YrReferStep {
  bool failed;
  int result;  // 0, or the report's result.
};

// What AddReferStep counted, so that a caller whose next step fails can take the reference back.
struct YrTakenRefer {
  int index = kInvalidIndex;
  bool counted = false;  // Nothing is counted for 0, -1 and host objects.
  bool owned = false;    // The count went from 0 to the owned mark.
};

// Whether giving back one reference at this count leaves the entity with none: 0, 1, or owned by
// the one field that lets go of it.
bool IsLastReference(std::uint32_t count);

// Every failure is reported: with (index, -1, -1) for an index that cannot be opened or released
// or is of no known kind, else with the entity's (index, module, type).
YrReferStep AddReferStep(int index, YrTakenRefer* taken = nullptr);
YrReferStep ReleaseReferStep(int index);

// Takes back the one reference that AddReferStep counted, without deleting anything: the owned
// mark goes back to 0, any other count is lowered by one, so that references counted meanwhile by
// others stay counted. An entity at count 0 or owned by one field is as it was. Shows nothing.
void TakeBackRefer(const YrTakenRefer& taken);

// The same, with the report's result alone.
int AddRefer(int index);
int ReleaseRefer(int index);

}  // namespace TALVOR::KIVAN::DB::detail
