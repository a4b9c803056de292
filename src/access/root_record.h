// The state behind a root helper: the root of the active part, found or made, held open, and the
// copies of byte data that its reads have handed out.

#pragma once

#include <memory>

#include "access/buffers.h"
#include "host/obj.h"
#include "util/catch_all.h"

namespace TALVOR::KIVAN::DB::detail {

struct YrRootLookup {
  int index;  // -1 when there is no root and none could be made.
  bool made;  // By this lookup.
};

// The host's root of the active part. In the CAE environment a part without one gets a new root,
// registered with the host; the failures of making it are silent.
YrRootLookup FindOrCreateRoot();

struct YrRootRecord {
  // Opens the root with a use count and switches its change tracking on; a root that the lookup
  // made gets the product's version text. A failed open is reported, except for index -1.
  explicit YrRootRecord(YrRootLookup lookup);
  YrRootRecord(const YrRootRecord&) = delete;
  YrRootRecord& operator=(const YrRootRecord&) = delete;
  ~YrRootRecord();

  int Report() const;

  // The checks before every read and every change: read(data) needs the data block, change(data)
  // also the root object, which it touches first. A failed check is reported.
  template <typename Op>
  int Read(Op read) const {
    return data ? read(static_cast<const YrRootData&>(*data)) : Report();
  }
  template <typename Op>
  int Change(Op change) {
    return object && data && object->ObjTouch() == 0 ? change(*data) : Report();
  }

  int index;
  YrObjRoot* object = nullptr;
  YrRootData* data = nullptr;
  mutable YrBuffers buffers;  // Filled by reads.

 private:
  bool Open(bool made);
};

// The boundary of every member of the root helper: body(record), or -1 when there is no record or
// the body throws.
template <typename Body>
int WithRoot(const std::unique_ptr<YrRootRecord>& record, Body body) {
  return CatchAll(-1, [&] { return record ? body(*record) : -1; });
}

}  // namespace TALVOR::KIVAN::DB::detail
