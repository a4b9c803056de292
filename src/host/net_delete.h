// Deleting a stored entity or task from the part, with the stored objects that hang on it alone,
// through the host's net delete. The library's method decides, object by object, what goes into
// the delete list; its post action lowers the counts of the entities that survive and detaches
// the quotes of those that go.

#pragma once

#include "host/orra/net_run.h"

namespace TALVOR::KIVAN::DB::detail {

// 0 when the object is gone; -1 when it is not found, is still referenced (an entity), or the host
// or a post action fails. The deleted objects are destroyed with their blocks: hold no pointer to
// them afterwards. An entity whose own locked write is under way is never deleted: a delete that
// starts at one fails, and a walk that reaches one keeps it, unreferenced by what went.
int NetDeleteEntity(int index);
int NetDeleteTask(int index);  // Detaches the task's task quote once the walk has gone through.

// The run behind both; 0 when the host's delete went through, else -1.
int RunNetDelete(int index, YrOmMethodFn method, YrOmPostFn post);

// The host's callbacks: 0, or -1 when the host's list refuses, or a touch in a post action.
int EntityDeleteMethod(YrObjHandle* object, YrObjMsg* msg);
int TaskDeleteMethod(YrObjHandle* object, YrObjMsg* msg);
int EntityDeletePost(YrObjMsg* msg);
int TaskDeletePost(YrObjMsg* msg);

}  // namespace TALVOR::KIVAN::DB::detail
