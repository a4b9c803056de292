// Copying a stored entity or task, with the stored objects it references, through the host's net
// copy. The library's method decides, object by object, what goes into the copy list; its post
// action raises the counts of the entities that stay shared and, in an entity copy, takes the
// copied entities' local quotes along; the fix-ups mend the copies.

#pragma once

#include <unordered_set>

#include "host/obj.h"
#include "host/orra/net_run.h"

namespace TALVOR::KIVAN::DB::detail {

// The index of the copy, or -1 when the host fails or makes no copy of this library. In an entity
// copy an entity referenced from elsewhere (count 1 or more) stays shared and gains the copies'
// references; in a task copy only the globally referable entities stay shared.
int NetCopyEntity(int index);
int NetCopyTask(int index);

// The run behind both: the method for the list message installed for its length, the library's
// run state its own. The same result.
int RunNetCopy(int source, YrOmMethodFn method, YrOmPostFn post);

// The host's callbacks: 0, or -1 when the host's list or a touch refuses.
int EntityCopyMethod(YrObjHandle* object, YrObjMsg* msg);
int TaskCopyMethod(YrObjHandle* object, YrObjMsg* msg);
int EntityCopyPost(YrObjMsg* msg);
int TaskCopyPost(YrObjMsg* msg);

// Mend the copy after the host's run: an entity copy starts unreferenced; in both, the quote links
// of every object of the copy name copies only (see "host/net_quotes.h").
void FixCopiedEntity(YrObjHandle* copy);
void FixCopiedTask(YrObjHandle* copy);

// Adds the indices of the entity's cross and local quote, where it has them.
void CollectQuoteRefs(const YrObjEntity& entity, std::unordered_set<int>& cross_quotes,
                      std::unordered_set<int>& local_quotes);

}  // namespace TALVOR::KIVAN::DB::detail
