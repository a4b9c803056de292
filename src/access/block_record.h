// What the records behind the root and task helpers share: the block held open with a use count,
// the checks before a read or a change, the report that names the block, and the copies of byte
// data that reads have handed out.

#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

#include "access/buffers.h"
#include "access/error_report.h"
#include "access/record_close.h"
#include "host/index_bridge.h"
#include "host/obj.h"
#include "store/type_key.h"
#include "util/catch_all.h"

namespace TALVOR::KIVAN::DB::detail {

// Obj is YrObjRoot or YrObjTask, reported as (index, 0, kType).
template <typename Obj, std::uint32_t kType>
struct YrBlockRecord {
  using Data = std::remove_pointer_t<decltype(std::declval<const Obj&>().GetData())>;

  YrBlockRecord() = default;
  YrBlockRecord(const YrBlockRecord&) = delete;
  YrBlockRecord& operator=(const YrBlockRecord&) = delete;
  // Gives back the use count that opening took and destroys a free object, unless the block was
  // deleted meanwhile or its object no longer holds the data block (the host's undo moved it).
  ~YrBlockRecord() { CloseRecordObject(index, object, IsOpen() ? data : nullptr); }

  int Report() const { return YrDbErrorReport(index, kBaseModule, kType); }

  // Whether object and data block are held and still the block's. Another helper may have deleted
  // the block, and its object with it, so a stored object is looked up before it is used; and an
  // undo may have had the object hand its data block to another.
  bool IsOpen() const {
    return object && data && (!IsValidIndex(index) || IsBlockOf(index, object)) &&
           object->GetData() == data;
  }

  // Whether a change may be made now: the record is open and the host has taken the touch. Shows
  // nothing; the caller reports.
  bool Touched() const { return IsOpen() && object->ObjTouch() == 0; }

  // The checks before every read and every change: read(data) needs the record open, change(data)
  // also the touch. A failed check is reported.
  template <typename Op>
  int Read(Op read) const {
    return IsOpen() ? read(static_cast<const Data&>(*data)) : Report();
  }
  template <typename Op>
  int Change(Op change) {
    return Touched() ? change(*data) : Report();
  }

  int index = kInvalidIndex;  // Valid once the object is a block of the part.
  Obj* object = nullptr;
  Data* data = nullptr;
  mutable YrBuffers buffers;  // Filled by reads.
};

// The boundary of every member of the root and task helpers: body(record), or -1 when there is no
// record or the body throws.
template <typename Record, typename Body>
int WithBlock(const std::unique_ptr<Record>& record, Body body) {
  return CatchAll(-1, [&] { return record ? body(*record) : -1; });
}

}  // namespace TALVOR::KIVAN::DB::detail
