#include "host/obj_watch.h"

#include "host/obj.h"

namespace TALVOR::KIVAN::DB::detail {

YrObjWatch::~YrObjWatch() { WatchObject(nullptr); }

void YrObjWatch::WatchObject(YrObj* object) {
  if (object == watched_) return;
  if (watched_) {
    (prev_ ? prev_->next_ : watched_->watches_) = next_;
    if (next_) next_->prev_ = prev_;
  }
  watched_ = object;
  prev_ = nullptr;
  next_ = object ? object->watches_ : nullptr;
  if (next_) next_->prev_ = this;
  if (object) object->watches_ = this;
}

// A watch may stop watching, or watch another object, from ObjectGone: each is unlinked first.
void YrObj::EndWatches() {
  while (YrObjWatch* watch = watches_) {
    watch->WatchObject(nullptr);
    watch->ObjectGone(this);
  }
}

YrObj::~YrObj() { EndWatches(); }

}  // namespace TALVOR::KIVAN::DB::detail
