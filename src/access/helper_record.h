// The state behind an entity's access object: which object it holds, that object's data block and
// type, and the copies of byte data that its reads have handed out.

#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "access/buffers.h"
#include "access/record_close.h"
#include "host/obj.h"
#include "host/obj_watch.h"
#include "store/type_key.h"
#include "util/catch_all.h"
#include "util/slab_heap.h"
#include "yrdb/types.h"

namespace TALVOR::KIVAN::DB::detail {

// The record watches its object: when the host destroys it, as a net delete through another access
// object does, the record is no longer open and every member reports instead of touching it.
struct YrHelperRecord final : YrObjWatch {
  // Provided, not defaulted: a record made with () would be cleared whole before each member is
  // set, and one is made with every open.
  YrHelperRecord() {}
  YrHelperRecord(const YrHelperRecord&) = delete;
  YrHelperRecord& operator=(const YrHelperRecord&) = delete;
  // Gives back the use count that opening took and destroys a free object, unless the block was
  // deleted meanwhile. Inline, as every access object closes here.
  ~YrHelperRecord() { CloseWatchedObject(handle.index, object, data); }

  // A record comes and goes with every open and close of an access object.
  YRDB_SLAB_ALLOCATED

  // A new free object of the registered type; nothing is reported when there is none.
  void MakeNew(std::uint32_t new_module, std::uint32_t new_type);
  // Opens the stored entity with a use count and starts its change set; reports a failure.
  void Open(YrHandle stored);
  // Closes the object as the destructor does and opens the stored entity afresh: on the same
  // handle while open, else on the invalid handle, which reports. The buffers stay, since what
  // reads handed out lives as long as the access object.
  void Reopen();

  bool IsOpen() const { return object && data; }

  // Holds `held` (null: nothing) and its data block, and watches it.
  void Hold(YrObjEntity* held);

  // What the perceivers and Handle are given: the handle while open, else the invalid handle.
  YrHandle VisibleHandle() const {
    return IsOpen() ? handle : YrHandle{kInvalidIndex, -1, -1, -1};
  }

  // The report of a failed step on this object.
  int Report() const;

  YrHandle handle = {kInvalidIndex, -1, -1, -1};  // As given; invalid while the object is free.
  YrObjEntity* object = nullptr;
  YrEntityData* data = nullptr;
  std::uint32_t module = kUnknownId;
  std::uint32_t type = kUnknownId;
  YrBuffers buffers;
  bool filed = true;  // False from a successful save until the entity is in its list.

 private:
  void ObjectGone(YrObj* gone) override;
};

// The boundary of every member of the access object: body(record), or `failure` when there is no
// record or the body throws.
template <typename Result, typename Body>
Result WithRecord(const std::unique_ptr<YrHelperRecord>& record, Result failure, Body body) {
  return CatchAll(failure, [&]() -> Result { return record ? body(*record) : failure; });
}

}  // namespace TALVOR::KIVAN::DB::detail
