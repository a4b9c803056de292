// The one road from an object index, or a handle that the host passes, to the library's object:
// what the index names, and opening and releasing that object. Nothing here shows a message.

#pragma once

#include <cstdint>

#include "host/obj.h"
#include "host/orra/object_manager.h"

namespace TALVOR::KIVAN::DB::detail {

// Every test is false for an index that the host cannot resolve. Those that take a handle let the
// host refresh it in place.

// A block of this library, whatever its class key.
bool IsCaeFamilyIdx(int index);
bool IsCaeFamilyHandle(YrObjHandle* handle);
bool IsActiveCaeIdx(int index);
// Whether the host holds the object of the index inactive, or holds none: the half of
// IsActiveCaeIdx that is left to ask about a block whose object is known to be alive. Inline, as
// every close of an access object asks.
inline bool IsInactiveIdx(int index) {
  const YrObjHandle handle{index};
  return YrOmObjIsInactive(&handle) == 1;
}

bool IsEntityIdx(int index);
bool IsEntityHandle(YrObjHandle* handle);
bool IsTaskIdx(int index);
bool IsTaskHandle(YrObjHandle* handle);

// An object of the part that is not a block of this library.
bool IsHostObjIdx(int index);

enum YrIdxClass { kNoObject = 0, kHostObject = 1, kCaeObject = 2 };
YrIdxClass ClassifyIdx(int index);

// The class under which the host stores a block of this library: (0, 30), not its own type, for an
// entity of an unlisted type. Either pointer may be null.
bool GetIdxClass(int index, std::uint32_t* module, std::uint32_t* type);

// The host's class of the handle; a handle that names nothing is refreshed once and asked again.
inline int HostClass(YrObjHandle* handle) {
  const int host_class = YrOmObjClass(handle);
  if (host_class != -1 || YrOmUpdHandle_Bin(handle) != 0) return host_class;
  return YrOmObjClass(handle);
}

// Raises the object's use count; pair each success with ReleaseObj. A failure leaves `out` alone.
// Only this library's factories make objects of its classes, each for the class keys of its own
// kind, so a block whose object is of the kind's class is a block of this library of that kind:
// the host is not asked for the class key as well. Inline, as every access object opens here.
template <typename Obj>
bool OpenObj(int index, Obj*& out) {
  YrObjHandle handle{index};
  if (HostClass(&handle) != kOmBlockClass) return false;
  Obj* object = CastFrom<Obj>(CdBaseBlkGetImplUtil(&handle));
  if (!object || !object->GetData()) return false;
  object->GetData()->GetChangeState().IncUseCount();
  out = object;
  return true;
}
inline bool OpenEntityObj(int index, YrObjEntity*& out) { return OpenObj(index, out); }
inline bool OpenRootObj(int index, YrObjRoot*& out) { return OpenObj(index, out); }
inline bool OpenTaskObj(int index, YrObjTask*& out) { return OpenObj(index, out); }

// False when the use count is not above 0. Inline, as every close asks.
inline bool ReleaseObj(YrObj* object) {
  YrObjData* data = object ? object->GetData() : nullptr;
  if (!data || data->GetChangeState().UseCount() <= 0) return false;
  data->GetChangeState().DecUseCount();
  return true;
}

// Whether the index still names a block that `object` implements: false once the block is deleted,
// which destroys its object, and once the host's undo has given the block a new one.
bool IsBlockOf(int index, const YrObj* object);

// These take no use count. `out` may be null.
bool GetEntityObj(int index, YrObjEntity** out);
bool GetEntityObjByHandle(YrObjHandle* handle, YrObjEntity** out);
bool GetTaskObjByHandle(YrObjHandle* handle, YrObjTask** out);

// The entity of a block that the host hands to a net run's method, with its block; null for
// anything else. One host call: the object alone tells the block's kind, as only this library's
// factories make objects of its classes, each for the class keys of its own kind.
YrObjEntity* ReachedEntity(YrObjHandle* handle);

}  // namespace TALVOR::KIVAN::DB::detail
