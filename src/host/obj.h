// The objects behind the library's blocks: entities, the root and tasks. Each owns a data block and
// answers the host's calls to stream it, to copy it and to handle a message.

#pragma once

#include <cstdint>
#include <memory>
#include <typeinfo>

#include "host/obj_stamp.h"
#include "host/obj_watch.h"
#include "host/orra/blocks.h"
#include "store/obj_data.h"
#include "util/slab_heap.h"

namespace TALVOR::KIVAN::DB::detail {

// dynamic_cast<To*>(from), sparing the search of the class hierarchy when `from` is of the class
// that is usual there: an object of exactly that class is a To when that class derives from To.
template <typename To, typename From>
To* CastFrom(From* from, const std::type_info& usual = typeid(To)) {
  if (from && typeid(*from) == usual) return static_cast<To*>(from);
  return dynamic_cast<To*>(from);
}

// Whether an object accepts a message for which no module has registered a method.
bool IsDefaultAcceptedMsg(std::uint32_t msg_id);

// Results are 0 or -1, and no exception leaves the host's entries.
class YrObj : public YrDbBaseObj {
 public:
  YRDB_SLAB_ALLOCATED  // A part holds them by the hundred thousand, every one of a few sizes.

  YrObj() = default;
  YrObj(const YrObj&) = delete;
  YrObj& operator=(const YrObj&) = delete;
  ~YrObj() override;  // Tells every watch.

  YrObjData* GetData() const { return data_.get(); }  // Null until a block is made or received.

  // The class of the block's header; without a block, what the object was stamped with: by its
  // factory, or from the block that it held last.
  std::uint32_t GetModule() const { return data_ ? data_->Header().Module() : LastStamp().module; }
  std::uint32_t GetType() const { return data_ ? data_->Header().Type() : LastStamp().type; }
  std::uint16_t GetVersion() const {
    return data_ ? data_->Header().Version() : LastStamp().version;
  }
  // What the object answers while it has no block.
  void Stamp(std::uint32_t module, std::uint32_t type, std::uint16_t version) {
    stamp_ = YrObjStamps::NumberOf(module, type, version);
  }
  // The same with the class's number in YrObjStamps, which a factory keeps: every object that a
  // factory makes, a snapshot's too, is stamped.
  void SetStamp(std::uint32_t stamp) { stamp_ = stamp; }

  // ---- The host's entries

  int Io(YrOmStream* stream) final;
  int OnNetMsg(YrObjMsg* msg) final;  // 1 for a message that has travelled far enough.
  int OnIdxMap(YrObjMsg* msg) final;
  int OnAuxMsgA(YrObjMsg* msg) final;
  int OnNameMsg(YrObjMsg* msg) final;
  int OnAuxMsgB(YrObjMsg* msg) final;
  int OnAuxMsgC(YrObjMsg* msg) final;
  int OnUserMsg(YrObjMsg* msg) final;

  // Call before every change. Tells the host once per change set; -1 when the host refuses.
  int ObjTouch() final;

  // ---- What the entries dispatch to

  // True until the object is a block of the part.
  bool IsTemporary() const { return GetIdx() < 0; }

  // The target must be an object of the same class that has no block yet. A move leaves the block
  // without holders (see YrChangeState::DropHolders) and tells this object's watches.
  virtual int MoveTo(YrDbBaseObj* target) = 0;
  virtual int SnapshotTo(YrDbBaseObj* target) = 0;
  virtual int DeepCopyTo(YrDbBaseObj* target) = 0;

  // The object's record in the part file. Write fails when a stream call does. Read replaces the
  // block by one filled from the record, or on failure leaves the object with no block; then it
  // upgrades the data and leaves the change record empty, so that the next change tells the host.
  virtual int Write(YrOmStream* stream) = 0;
  virtual int Read(YrOmStream* stream) = 0;

  // Brings data read from an older part up to the registered schema. -1 when a default cannot be
  // applied; what was added until then stays.
  virtual int Upgrade() = 0;

  // Passes a net message on to the objects whose indices the block stores (see "host/net_msg.h").
  virtual int PropagateNetMsg(YrObjMsg* msg) = 0;

  // Rewrites every index that the block stores through the host's index map, by part: geometry
  // groups, object groups, then the handles of the external and the internal store. -1 when a part
  // cannot be collected; the parts before it stay rewritten.
  virtual int RemapIndices(YrObjMsg* msg);

  virtual int HandleAuxMsgA(YrObjMsg*) { return -1; }
  virtual int ExchangeName(YrObjMsg* msg);
  virtual int HandleAuxMsgB(YrObjMsg*) { return 0; }
  virtual int HandleAuxMsgC(YrObjMsg*) { return -1; }
  virtual int HandleUserMsg(YrObjMsg* msg);

 private:
  // First, so that it takes the room that the host's base leaves after its index.
  std::uint32_t stamp_ = YrObjStamps::kUnknown;

  const YrObjStamp& LastStamp() const { return YrObjStamps::At(stamp_); }

 protected:
  std::unique_ptr<YrObjData> data_;

  // Gives up the block, and keeps its class for the object to answer without it.
  std::unique_ptr<YrObjData> ReleaseData() {
    if (data_) Stamp(data_->Header().Module(), data_->Header().Type(), data_->Header().Version());
    return std::move(data_);
  }

  // Tells every watch that the object is gone for it: destroyed, or its block moved away.
  void EndWatches();

 private:
  friend class YrObjWatch;

  int MarkAndHandle(YrObjMsg* msg, int (YrObj::*handle)(YrObjMsg*));

  YrObjWatch* watches_ = nullptr;
};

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

// An object whose block is of the class Data.
template <typename Data>
class YrObjWith : public YrObj {
 public:
  Data* GetData() const { return static_cast<Data*>(data_.get()); }
  void SetData(std::unique_ptr<Data> data) {
    ReleaseData();
    data_ = std::move(data);
  }

  // A free object moves its block to the target, an object in the list of the running net copy
  // makes a deep copy, and any other a snapshot. Here, where the block's class is known, so that
  // the host's touch reaches the snapshot without another virtual call.
  int CopyTo(YrDbBaseObj* target) final;

  int MoveTo(YrDbBaseObj* target) final;
  int SnapshotTo(YrDbBaseObj* target) final;
  int DeepCopyTo(YrDbBaseObj* target) final;

  // Root and task share the record of their block kind; an entity has its own. An entity takes
  // module, type and version from the record, where one of the fallback class keeps its real type.
  int Write(YrOmStream* stream) override;
  int Read(YrOmStream* stream) override;
  int Upgrade() override;

 protected:
  // The first steps of every Read: the block goes, and a fresh one is filled from the record and
  // given to the object only if the whole record reads. FinishRead ends a read that succeeded.
  int ReadBlock(YrOmStream* stream);
  void FinishRead();

 private:
  // Null when the copy is refused.
  YrObjWith* PrepareTarget(YrDbBaseObj* target);
  // `copy(from)` makes the new block, tracked.
  template <typename Copy>
  int CopyBlockTo(YrDbBaseObj* target, Copy copy);
};

extern template class YrObjWith<YrEntityData>;
extern template class YrObjWith<YrRootData>;
extern template class YrObjWith<YrTaskData>;

class YrObjEntity final : public YrObjWith<YrEntityData> {
 public:
  int PropagateNetMsg(YrObjMsg* msg) override;

  // Asks the method that a module has registered for the type, if there is one.
  int HandleUserMsg(YrObjMsg* msg) override;
};

class YrObjRoot final : public YrObjWith<YrRootData> {
 public:
  int PropagateNetMsg(YrObjMsg* msg) override;
  // Posts the revision command after a record that reads whole, before the upgrade.
  int Read(YrOmStream* stream) override;
};

class YrObjTask final : public YrObjWith<YrTaskData> {
 public:
  int PropagateNetMsg(YrObjMsg* msg) override;
};

}  // namespace TALVOR::KIVAN::DB::detail
