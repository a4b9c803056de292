// The repair of the quote links of a part that an old version of the library wrote. A link joins a
// task or an entity to its quote, and each end names the other; an end that is not named back is
// set to -1.

#pragma once

#include "store/obj_data.h"

namespace TALVOR::KIVAN::DB::detail {

// The three passes below, in this order: a cross quote cleared by the second no longer names its
// entity back when the third looks at that entity.
void RepairLegacyLinks(const YrRootData& root);

// Each pass only ever writes -1 into a link field (task 7, entity 8 and 9, a quote's target), after
// the host's touch, so that the host can undo it. It creates, deletes and counts nothing. An end
// that cannot be changed (the host refuses the touch, the entity is locked) is left as it is, and
// the pass goes on with the next.

// The root's tasks (field 7) against the root's task quotes (target field), both ways.
void RepairTasks(const YrRootData& root);

// The root's cross quotes whose target does not name them back (field 8), or whose task-quote
// field names no task quote, lose their target.
void ClearStaleCrossQuotes(const YrRootData& root);

// The entities in the tasks' lists, other than the local quotes: fields 8 and 9 that their cross
// and local quote do not answer.
void RepairTaskRefs(const YrRootData& root);

}  // namespace TALVOR::KIVAN::DB::detail
