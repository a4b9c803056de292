/*
 * Ties plug-in objects to the blocks of the active part and keeps the factories logged for their
 * classes. Creating a block files a copy of the caller's object under a new index and writes that
 * index into the copy. Touch and the destructor later use it to find the block again, so an object
 * with a negative index belongs to none.
 */
#include "host/orra/blocks.h"

#include <tuple>

#include "state.h"

using namespace simhost;

// A plug-in that unloads destroys its objects under an open part.
YrDbBaseObj::~YrDbBaseObj() {
  if (index_ < 0) return;  // No block's, such as one that the host gave back to its factory.
  Object* block = Find(index_, kOmBlockClass);
  // The block may be gone or hold another object by now; only the object it still points to may
  // clear the pointer.
  if (!block || block->impl != this) return;
  block->impl = nullptr;
  ForgetSavedStates(*TheHost().part, index_, /*release=*/false);
}

int YrDbBaseObj::ObjTouch() {
  Object* block = Find(index_, kOmBlockClass);
  if (Fails(Call::kTouch) || !block) return -1;
  // With snapshots off, a touch succeeds without keeping any state.
  if (!TheHost().session.snapshot_at_touch) return 0;
  return SaveBeforeChange(index_, *block, this) ? 0 : -1;
}

YrDbBaseFac::~YrDbBaseFac() = default;

int YrDbBaseFacLog(std::int64_t family, std::int64_t class_key, YrDbBaseFac* factory,
                   YrDbBaseFacRelease release) {
  if (Fails(Call::kFactoryLog) || !factory) return -1;
  // A different factory under this key is unlogged first, which runs its release. The same one
  // logged again must not be, or the entry stored next would point to a released factory.
  if (LookUpFactory(family, class_key) != factory) YrDbBaseFacUnLog(family, class_key);
  TheHost().factories[{family, class_key}] = {factory, release};
  ForgetLastFactory();
  return 0;
}

void YrDbBaseFacUnLog(std::int64_t family, std::int64_t class_key) {
  ForgetLastFactory();
  // The entry leaves the map before its release runs, so a release that unlogs the same key again
  // finds nothing.
  const auto logged = TheHost().factories.extract({family, class_key});
  if (logged && logged.mapped().release) logged.mapped().release(logged.mapped().factory);
}

YrDbBaseFac* YrDbBaseFacGet(std::int64_t family, std::int64_t class_key) {
  return Fails(Call::kFactoryGet) ? nullptr : LookUpFactory(family, class_key);
}

int CdBaseBlkCreate(std::int64_t family, std::int64_t class_key, YrDbBaseObj* free_object,
                    WsObjHandle* handle) {
  if (Fails(Call::kBlockCreate) || !free_object || !CanAddObject()) return -1;
  Object block;
  block.host_class = kOmBlockClass;
  block.block_class = ClassOf({family, class_key});
  YrDbBaseObj* impl = block.impl = MakeCopy(block, free_object);
  if (!impl) return -1;
  const int index = AddObject(std::move(block));
  // The index exists only once the block is filed. The record's address is likewise taken from the
  // filed object, as the local one has been moved from.
  YrDbBaseObjAccess::SetIndex(impl, index);
  *handle = {index, &Find(index)->record};
  return 0;
}

int CdBaseBlkGetClass(const WsObjHandle* handle, std::int64_t* family, std::int64_t* class_key) {
  const Object* block = Fails(Call::kBlockClass) ? nullptr : Find(handle->index, kOmBlockClass);
  // Both outputs are written even on failure, then with kNoClass.
  std::tie(*family, *class_key) = block ? *block->block_class : Object::kNoClass;
  return block ? 0 : -1;
}

YrDbBaseObj* CdBaseBlkGetImplUtil(const WsObjHandle* handle) {
  const Object* block = Fails(Call::kBlockImpl) ? nullptr : Find(handle->index, kOmBlockClass);
  return block ? block->impl : nullptr;
}
