// An entity held open by index for the length of a scope, as the routines that change the refer
// count of another entity hold it: they take no lock, and the entity may be deleted meanwhile.

#pragma once

#include "host/index_bridge.h"
#include "util/scope_guard.h"

namespace TALVOR::KIVAN::DB::detail {

struct YrOpenedEntity {
  int index;
  YrObjEntity* object = nullptr;  // Set while the entity is held; cleared once it is gone.
  bool released = false;          // Whether the close gave the use count back.
};

struct GuardOpenObject {
  YrOpenedEntity& entity;
  void operator()() const { OpenEntityObj(entity.index, entity.object); }
};

// Gives back only a use count that the open took, and none for an object that is gone. Also
// closes the entity's change set, unless somebody else holds it, so that its next change tells
// the host again.
struct GuardCloseObject {
  YrOpenedEntity& entity;
  void operator()() const {
    if (!entity.object) return;
    entity.object->GetData()->GetChangeState().ResetCopies();
    entity.released = ReleaseObj(entity.object);
  }
};

using YrOpenGuard = YrScopeGuard<GuardCloseObject>;

}  // namespace TALVOR::KIVAN::DB::detail
