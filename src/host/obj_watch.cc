#include "host/obj_watch.h"

#include "host/obj.h"

namespace TALVOR::KIVAN::DB::detail {

// A watch may stop watching, or watch another object, from ObjectGone: each is unlinked first.
void YrObj::EndWatches() {
  while (YrObjWatch* watch = watches_) {
    watch->WatchObject(nullptr);
    watch->ObjectGone(this);
  }
}

YrObj::~YrObj() { EndWatches(); }

}  // namespace TALVOR::KIVAN::DB::detail
