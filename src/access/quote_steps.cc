#include "access/quote_steps.h"

#include "store/system_fields.h"
#include "yrdb/task_helper.h"

namespace TALVOR::KIVAN::DB::detail {

namespace {

constexpr bool kInternal = false;
constexpr bool kExternal = true;

unsigned int EntityBackField(YrQuoteKind kind) {
  return kind == YrQuoteKind::kCross ? kCrossQuoteField : kLocalQuoteField;
}

}  // namespace

void RequireOpened(YrHandle opened) {
  if (!YrIsHandleValid(opened)) throw YrNotReadable();
}

void RequireRead(int result) {
  if (result != 0) throw YrNotReadable();
}

std::uint32_t QuoteType(YrQuoteKind kind) {
  switch (kind) {
    case YrQuoteKind::kTask:
      return kTaskQuoteType;
    case YrQuoteKind::kCross:
      return kCrossQuoteType;
    case YrQuoteKind::kLocal:
      break;
  }
  return kLocalQuoteType;
}

bool IsTargetIdx(YrQuoteKind kind, int index) {
  return kind == YrQuoteKind::kTask ? IsTaskIdx(index) : IsEntityIdx(index);
}

// A task always has field 7 from its kind's properties; a missing one reads as none.
int ReadBackReference(YrQuoteKind kind, int target) {
  int back = kInvalidIndex;
  if (kind == YrQuoteKind::kTask) {
    const YrTaskHelper task(YrIdxToHandle(target));
    RequireOpened(task.Handle());
    if (!task.HasAttach(kTaskQuoteField, kInternal)) return kInvalidIndex;
    RequireRead(task.ReadAttach(kTaskQuoteField, kInternal, back));
    return back;
  }
  const YrHelper::YrHelperPimpl entity(YrIdxToHandle(target));
  RequireOpened(entity.Handle());
  RequireRead(entity.AutoRead(EntityBackField(kind), kInternal, back, kInvalidIndex));
  return back;
}

int WriteBackReference(YrQuoteKind kind, int target, int quote) {
  switch (kind) {
    case YrQuoteKind::kTask:
      return YrTaskHelper(YrIdxToHandle(target)).WriteAttach(kTaskQuoteField, kInternal, quote);
    case YrQuoteKind::kCross:
      return YrHelper::YrHelperPimpl(YrIdxToHandle(target))
          .AutoWrite(kCrossQuoteField, kInternal, quote);
    case YrQuoteKind::kLocal:
      break;
  }
  return YrHelper::YrHelperPimpl(YrIdxToHandle(target)).Write(kLocalQuoteField, kInternal, quote);
}

// While the user holds Escape a refused write answers 0, as a success does: the field tells.
YrHandle NameBack(YrQuoteKind kind, YrHandle target, YrHandle saved) {
  if (!YrIsHandleValid(saved)) return YrInValidHandle();
  const bool named = WriteBackReference(kind, target.index, saved.index) == 0 &&
                     ReadBackReference(kind, target.index) == saved.index;
  return named ? saved : YrInValidHandle();
}

bool NamesBack(YrQuoteKind kind, YrHandle target, YrHandle quote) {
  return IsTargetIdx(kind, target.index) &&
         YrHandleEqual(YrIdxToHandle(ReadBackReference(kind, target.index)), quote);
}

int ReadQuoteTarget(const YrHelper::YrHelperPimpl& quote) {
  int target = kInvalidIndex;
  return quote.Read(kQuoteTargetField, kExternal, target) == 0 ? target : kInvalidIndex;
}

int ReadQuoteTarget(const YrHelper& quote) {
  int target = kInvalidIndex;
  return quote.Read(kQuoteTargetField, target) == 0 ? target : kInvalidIndex;
}

int WriteQuoteTarget(YrHelper::YrHelperPimpl& quote, int target) {
  return quote.Write(kQuoteTargetField, kExternal, target);
}

int WriteQuoteTarget(YrHelper& quote, int target) { return quote.Write(kQuoteTargetField, target); }

}  // namespace TALVOR::KIVAN::DB::detail
