#include "host/net_quotes.h"

#include <utility>
#include <vector>

#include "host/index_bridge.h"
#include "host/net_op_state.h"
#include "host/net_run_scope.h"
#include "store/system_fields.h"
#include "store/type_key.h"
#include "yrdb/handle.h"
#include "yrdb/quote_pr.h"
#include "yrdb/quotes.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

constexpr int kCopied = -1;                // A state of the host's context.

YrObjEntity* EntityAt(int index) {
  YrObjEntity* entity = nullptr;
  return GetEntityObj(index, &entity) && entity->GetData() ? entity : nullptr;
}

YrObjTask* TaskAt(int index) {
  YrObjHandle handle{index};
  YrObjTask* task = nullptr;
  return GetTaskObjByHandle(&handle, &task) && task->GetData() ? task : nullptr;
}

bool IsQuoteType(const YrObjData& data, std::uint32_t type) {
  return data.Header().Module() == kBaseModule && data.Header().Type() == type;
}

// The field with which a quote's target names it back; 0 for an object that is no quote.
std::uint32_t BackRefField(const YrObjData& data) {
  if (IsQuoteType(data, kTaskQuoteType)) return kTaskQuoteField;
  if (IsQuoteType(data, kCrossQuoteType)) return kCrossQuoteField;
  if (IsQuoteType(data, kLocalQuoteType)) return kLocalQuoteField;
  return 0;
}

bool IsQuote(const YrObjData& data) { return BackRefField(data) != 0; }

bool IsListed(int index) { return YrNetOpState::HasIdx(YrNetOpState::AddedSet(), index); }

bool IsQuoteAt(int index, std::uint32_t type) {
  const YrObjEntity* entity = EntityAt(index);
  return entity && IsQuoteType(*entity->GetData(), type);
}

int ReadInt(const YrObjData& data, bool external, std::uint32_t field) {
  int value = kInvalidIndex;
  data.SelectStore(external).AutoRead<int>(field, value, kInvalidIndex);
  return value;
}

// The copies are the run's own blocks, filled without telling the host: so are their links.
void WriteInt(YrObjData& data, bool external, std::uint32_t field, int value) {
  if (ReadInt(data, external, field) == value) return;
  data.GetChangeState().Begin();
  data.SelectStore(external).Write<int>(field, value);
  data.GetChangeState().ResetCopies();
}

void WriteCount(YrEntityData& data, std::uint32_t count) {
  data.GetChangeState().Begin();
  data.WriteRefCount(count);
  data.GetChangeState().ResetCopies();
}

// The copy's index, -1 for an object that was not copied.
int NewIndexOf(int original) {
  int copy = kInvalidIndex;
  return YrNetOpState::FindNewIdx(original, copy) ? copy : kInvalidIndex;
}

// A new local quote holds as many references as the copies make to it: none when they make none.
void CountNewQuotes() {
  std::vector<int> quotes, deltas;
  YrNetOpState::ListRefDeltas(quotes, deltas);
  std::vector<std::pair<int, std::uint32_t>> counts;
  for (std::size_t i = 0; i < quotes.size(); ++i) counts.emplace_back(quotes[i], deltas[i]);
  for (int quote : YrNetOpState::GetIndexMap().unreferenced_quotes) counts.emplace_back(quote, 0);
  for (const auto& [quote, count] : counts) {
    if (YrObjEntity* copy = EntityAt(NewIndexOf(quote))) WriteCount(*copy->GetData(), count);
  }
}

// The copy of `original` keeps the copy of its local quote when that went along and was the
// original's; the cross quote stays with the original, which alone it names.
void LinkCopiedEntity(int original, YrObjEntity& copy, std::unordered_set<int>& linked) {
  YrEntityData& data = *copy.GetData();
  WriteInt(data, false, kCrossQuoteField, kInvalidIndex);
  const int quote = ReadInt(data, false, kLocalQuoteField);
  if (quote == kInvalidIndex) return;
  const int quote_copy = NewIndexOf(quote);
  YrObjEntity* new_quote = EntityAt(quote_copy);
  const bool along = new_quote && IsQuoteType(*new_quote->GetData(), kLocalQuoteType) &&
                     ReadInt(*new_quote->GetData(), true, kQuoteTargetField) == original;
  WriteInt(data, false, kLocalQuoteField, along ? quote_copy : kInvalidIndex);
  if (!along) return;
  WriteInt(*new_quote->GetData(), true, kQuoteTargetField, copy.GetIdx());
  linked.insert(quote_copy);
}

// A quote that goes itself is left to DetachTargetsOfGoingQuotes: the delete has counted the
// references it holds, which a clean would give back a second time.
template <typename Quote>
void CleanListedTargets(const std::unordered_set<int>& quotes, std::uint32_t type) {
  // A clean lets go of handles, which may start a delete of its own.
  const std::vector<int> indices(quotes.begin(), quotes.end());
  for (int index : indices) {
    if (!IsQuoteAt(index, type) || IsListed(index)) continue;
    Quote quote(YrIdxToHandle(index));
    if (IsListed(quote.Entity().index)) quote.Clean();
  }
}

// The entity or task that a going quote names, when it stays and names the quote back.
YrObj* StayingTargetOf(int quote, const YrObjData& data, std::uint32_t field) {
  const int target = ReadInt(data, true, kQuoteTargetField);
  if (!IsValidIndex(target) || IsListed(target)) return nullptr;
  YrObj* object = nullptr;
  if (field == kTaskQuoteField) {
    object = TaskAt(target);
  } else {
    object = EntityAt(target);
  }
  return object && ReadInt(*object->GetData(), false, field) == quote ? object : nullptr;
}

}  // namespace

int TakeLocalQuotesAlong(YrObjMsg* msg, YrOmNetContext& context) {
  const std::vector<int> quotes(context.local_quotes.begin(), context.local_quotes.end());
  for (int index : quotes) {
    if (!IsQuoteAt(index, kLocalQuoteType)) continue;
    const auto target = context.states.find(YrDbLocalQuotePr(YrIdxToHandle(index)).Entity().index);
    if (target == context.states.end() || target->second != kCopied) continue;
    int& state = EnterState(context, index);
    if (state == 0) YrNetOpState::GetIndexMap().unreferenced_quotes.insert(index);
    YrNetOpState::RecordRefDelta(index, state);  // Only a shared quote's count of references.
    state = kCopied;
    YrObjHandle handle{index};
    OmUpdHandle(&handle);
    if (YrNetOpState::AddToList(&handle, msg) != 0) return -1;
  }
  return 0;
}

void RepairCopiedQuotes() {
  CountNewQuotes();
  std::unordered_set<int> linked;
  std::vector<YrObjEntity*> quotes;
  for (const auto& [original, object] : YrNetOpState::ListCopies()) {
    if (auto* entity = dynamic_cast<YrObjEntity*>(object); entity && entity->GetData()) {
      if (IsQuote(*entity->GetData())) quotes.push_back(entity);
      LinkCopiedEntity(original, *entity, linked);
    } else if (auto* task = dynamic_cast<YrObjTask*>(object); task && task->GetData()) {
      WriteInt(*task->GetData(), false, kTaskQuoteField, kInvalidIndex);
    }
  }
  for (YrObjEntity* quote : quotes) {
    if (!linked.count(quote->GetIdx()))
      WriteInt(*quote->GetData(), true, kQuoteTargetField, kInvalidIndex);
  }
}

void CleanCrossQuotes(const std::unordered_set<int>& quotes) {
  CleanListedTargets<YrDbCrossQuotePr>(quotes, kCrossQuoteType);
}

void CleanLocalQuotes(const std::unordered_set<int>& quotes) {
  CleanListedTargets<YrDbLocalQuotePr>(quotes, kLocalQuoteType);
}

void NoteListedQuote(int index, const YrObjEntity& entity) {
  if (IsQuote(*entity.GetData())) YrNetOpState::GoingQuotes().push_back(index);
}

void DetachTargetsOfGoingQuotes() {
  const std::vector<int> quotes = YrNetOpState::GoingQuotes();  // A touch reaches the host.
  for (int index : quotes) {
    const YrObjEntity* quote = EntityAt(index);
    const std::uint32_t field = quote ? BackRefField(*quote->GetData()) : 0;
    YrObj* target = field ? StayingTargetOf(index, *quote->GetData(), field) : nullptr;
    if (!target || target->ObjTouch() != 0) continue;
    target->GetData()->SelectStore(false).Write<int>(field, kInvalidIndex);
    target->GetData()->GetChangeState().ResetCopies();  // The next change tells the host again.
  }
}

void CleanTaskQuote(int task, int quote) {
  if (!IsValidIndex(quote) || !IsQuoteAt(quote, kTaskQuoteType)) return;
  YrDbTaskQuote task_quote(YrIdxToHandle(quote));
  if (task_quote.Task().index == task) task_quote.Clean();
}

}  // namespace TALVOR::KIVAN::DB::detail
