#include "host/obj.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "host/method_registry.h"
#include "host/net_op_state.h"
#include "host/obj_record.h"
#include "host/orra/application.h"
#include "schema/upgrade.h"
#include "store/system_fields.h"
#include "util/catch_all.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

// The host drops the '~' from the name of the command it runs.
constexpr char kRevisionPost[] = "~YrDbRevision";

// The host's text ends at its NUL; a length beyond it (the two calls disagree when the host fails
// one of them) is refused rather than read past the text.
int TakeNameFromHost(const YrObjHandle* source, YrObjData& data) {
  const int length = YrOmNameLen(source);
  if (length <= 0) return -1;
  const char* text = YrOmNameGet(source);
  const auto size = static_cast<std::size_t>(length);
  if (!text || std::char_traits<char>::length(text) < size) return -1;
  return data.WriteName(StoredName({text, size}));
}

void GiveNameToHost(const YrObjData& data, const YrObjHandle* target) {
  // c_str supplies the NUL that a name from an older part may lack.
  const YrBytes* name = data.ReadName();
  if (name && !name->empty()) YrOmNameSet(target, name->c_str());
}

int UpgradeOf(YrEntityData& data) { return UpgradeEntityData(data); }
int UpgradeOf(YrRootData& data) { return UpgradeRootData(data); }
int UpgradeOf(YrTaskData& data) { return UpgradeTaskData(data); }

}  // namespace

bool IsDefaultAcceptedMsg(std::uint32_t msg_id) {
  constexpr std::uint32_t kAccepted[] = {13, 15, 16,  24,  25,  27,  35,  39,  40, 44,
                                         65, 86, 101, 114, 115, 116, 117, 127, 143};
  return std::find(std::begin(kAccepted), std::end(kAccepted), msg_id) != std::end(kAccepted);
}

int YrObj::Io(YrOmStream* stream) {
  return CatchAll(-1, [&] { return stream->direction != 0 ? Write(stream) : Read(stream); });
}

int YrObj::OnNetMsg(YrObjMsg* msg) {
  if (msg && msg->first_counter >= msg->second_counter) return 1;
  return CatchAll(-1, [&] { return PropagateNetMsg(msg); });
}

int YrObj::OnIdxMap(YrObjMsg* msg) {
  return CatchAll(-1, [&] { return RemapIndices(msg); });
}

int YrObj::OnAuxMsgA(YrObjMsg* msg) { return MarkAndHandle(msg, &YrObj::HandleAuxMsgA); }

int YrObj::OnNameMsg(YrObjMsg* msg) { return MarkAndHandle(msg, &YrObj::ExchangeName); }

int YrObj::OnAuxMsgB(YrObjMsg* msg) { return HandleAuxMsgB(msg); }

int YrObj::OnAuxMsgC(YrObjMsg* msg) { return MarkAndHandle(msg, &YrObj::HandleAuxMsgC); }

int YrObj::OnUserMsg(YrObjMsg* msg) { return MarkAndHandle(msg, &YrObj::HandleUserMsg); }

int YrObj::MarkAndHandle(YrObjMsg* msg, int (YrObj::*handle)(YrObjMsg*)) {
  if (!msg) return -1;
  return CatchAll(-1, [&] {
    YrNetOpState::MarkVisited(GetIdx(), *msg);
    return (this->*handle)(msg);
  });
}

int YrObj::ObjTouch() {
  if (!data_ || IsTemporary() || data_->GetChangeState().HasChanges()) return 0;
  if (CatchAll(-1, [this] { return YrDbBaseObj::ObjTouch(); }) != 0) return -1;
  data_->GetChangeState().Begin();
  data_->GetChangeState().ResetCopies();
  return 0;
}

int YrObj::ExchangeName(YrObjMsg* msg) {
  if (msg->first_object) return data_ ? TakeNameFromHost(msg->first_object, *data_) : -1;
  if (data_ && msg->second_object) GiveNameToHost(*data_, msg->second_object);
  return 0;
}

int YrObj::HandleUserMsg(YrObjMsg* msg) { return IsDefaultAcceptedMsg(msg->id) ? 0 : -1; }

int YrObjEntity::HandleUserMsg(YrObjMsg* msg) {
  const YrOmMethodFn method =
      YrOmMethodRegistry::GetInstance().Find(GetModule(), GetType(), msg->id);
  if (!method) return YrObj::HandleUserMsg(msg);
  YrObjHandle handle{GetIdx()};
  return method(&handle, msg) == 0 ? 0 : -1;
}

// Inline: it is the first step of every snapshot, move and copy that the host asks for.
template <typename Data>
[[gnu::always_inline]] inline YrObjWith<Data>* YrObjWith<Data>::PrepareTarget(
    YrDbBaseObj* target) {
  // The host makes the twin through this block's own factory, so it is nearly always of this
  // block's class.
  auto* twin = CastFrom<YrObjWith>(target, typeid(*this));
  // An entity from the fallback factory learns its real type with the block that it gets.
  return !twin || twin->data_ || !data_ ? nullptr : twin;
}

template <typename Data>
int YrObjWith<Data>::CopyTo(YrDbBaseObj* target) {
  return CatchAll(-1, [&] {
    if (IsTemporary()) return MoveTo(target);
    if (YrNetOpState::HasIdx(YrNetOpState::AddedSet(), GetIdx())) {
      if (YrNetOpState::copy_in_progress) YrNetOpState::NoteCopy(GetIdx(), target);
      return DeepCopyTo(target);
    }
    return SnapshotTo(target);
  });
}

template <typename Data>
int YrObjWith<Data>::MoveTo(YrDbBaseObj* target) {
  YrObjWith* twin = PrepareTarget(target);
  if (!twin) return -1;
  data_->GetChangeState().DropHolders();
  twin->data_ = ReleaseData();
  EndWatches();
  return 0;
}

// Inline, as the snapshot is: the host's touch of every block that an edit changes comes this way.
template <typename Data>
template <typename Copy>
[[gnu::always_inline]] inline int YrObjWith<Data>::CopyBlockTo(YrDbBaseObj* target, Copy copy) {
  YrObjWith* twin = PrepareTarget(target);
  if (!twin) return -1;
  twin->data_ = copy(*GetData());  // PrepareTarget found it without a block.
  return 0;
}

template <typename Data>
[[gnu::always_inline]] inline int YrObjWith<Data>::SnapshotTo(YrDbBaseObj* target) {
  return CopyBlockTo(target,
                     [](const Data& from) { return std::make_unique<Data>(from, kSnapshot); });
}

template <typename Data>
int YrObjWith<Data>::DeepCopyTo(YrDbBaseObj* target) {
  return CopyBlockTo(target, [](const Data& from) {
    auto block = std::make_unique<Data>(/*tracking=*/true);
    from.DeepCopyTo(*block);
    return block;
  });
}

template <typename Data>
int YrObjWith<Data>::Write(YrOmStream* stream) {
  return GetData() ? WriteRecord(stream, *GetData()) : -1;
}

template <typename Data>
int YrObjWith<Data>::ReadBlock(YrOmStream* stream) {
  ReleaseData();
  auto block = std::make_unique<Data>(/*tracking=*/true);
  block->GetChangeState().Begin();
  if (ReadRecord(stream, *block) != 0) return -1;
  data_ = std::move(block);
  return 0;
}

template <typename Data>
int YrObjWith<Data>::Upgrade() {
  return GetData() ? UpgradeOf(*GetData()) : -1;
}

template <typename Data>
void YrObjWith<Data>::FinishRead() {
  // The upgrade's answer does not matter: the data that was read stays either way.
  CatchAll(-1, [this] { return YrObjWith::Upgrade(); });
  if (data_) data_->GetChangeState().ResetCopies();
}

template <typename Data>
int YrObjWith<Data>::Read(YrOmStream* stream) {
  if (ReadBlock(stream) != 0) return -1;
  FinishRead();
  return 0;
}

int YrObjRoot::Read(YrOmStream* stream) {
  if (ReadBlock(stream) != 0) return -1;
  YrCmdPost(kRevisionPost, 1);
  FinishRead();
  return 0;
}

// Each edited entity has two, its own and the host's snapshot, in slab slots of this size.
static_assert(sizeof(YrObjEntity) <= 32);

template class YrObjWith<YrEntityData>;
template class YrObjWith<YrRootData>;
template class YrObjWith<YrTaskData>;

}  // namespace TALVOR::KIVAN::DB::detail
