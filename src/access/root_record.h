// The state behind a root helper: the root of the active part, found or made, held open, and the
// copies of byte data that its reads have handed out.

#pragma once

#include <memory>

#include "access/block_record.h"

namespace TALVOR::KIVAN::DB::detail {

struct YrRootLookup {
  int index;  // -1 when there is no root and none could be made.
  bool made;  // By this lookup.
};

// The host's root of the active part. In the CAE environment a part without one gets a new root,
// registered with the host; the failures of making it are silent.
YrRootLookup FindOrCreateRoot();

struct YrRootRecord : YrBlockRecord<YrObjRoot, kRootType> {
  // Opens the root with a use count and switches its change tracking on; a root that the lookup
  // made gets the product's version text. A failed open is reported, except for index -1.
  explicit YrRootRecord(YrRootLookup lookup);

 private:
  bool Open(bool made);
};

}  // namespace TALVOR::KIVAN::DB::detail
