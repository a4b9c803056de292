// Passing a net message on from an object to every object that it stores the index of. The host
// re-enters the library for each send, so the indices are copied out of the block before the first
// one goes: a send may change the block or take a snapshot of it.

#pragma once

#include "host/obj.h"

namespace TALVOR::KIVAN::DB::detail {

// Each answers 0 when every send succeeded, and -1 at the first failed send or collection; the
// sends made before it stand.

// Passes the message once per index and propagation; the message filter of the entity's type
// holds it back from the internal handles.
int PropagateEntityMsg(YrObj& object, YrObjMsg& msg);

// The list walk of a net copy or delete: only an object that the library has listed passes the
// message on, and only the first time it arrives, straight to every index, through no filter.
int PropagateListMsg(YrObj& object, YrObjMsg& msg);

// Passes the message straight to every index of the object; `with_object_groups` false leaves
// the object groups out.
int PropagateToAll(YrObj& object, YrObjMsg& msg, bool with_object_groups);

int SendNetMsg(int index, YrObjMsg& msg);
int SendNetMsgOnce(int index, YrObjMsg& msg);  // Marks the index visited.

}  // namespace TALVOR::KIVAN::DB::detail
