// The cross quote: a stored object under the root that names an entity within a task, and holds
// the task quote of that task; the entity names it back in its internal field 8.

#include "access/quote_steps.h"
#include "util/pimpl.h"
#include "yrdb/quote_pr.h"
#include "yrdb/quotes.h"

namespace TALVOR::KIVAN::DB {

using namespace detail;

struct YrDbCrossQuoteBody {
  using Pimpl = YrHelper::YrHelperPimpl;

  // Opened on a stored quote, whose targets are read on first use.
  explicit YrDbCrossQuoteBody(YrHandle stored_quote)
      : stored(true),
        entity_cached(false),
        task_cached(false),
        entity(YrInValidHandle()),
        task(YrInValidHandle()),
        quote(std::make_unique<Pimpl>(stored_quote)) {}
  // A new quote object for the entity within the task, free until Save.
  YrDbCrossQuoteBody(YrHandle target, YrHandle target_task)
      : stored(false),
        entity_cached(true),
        task_cached(true),
        entity(YrIdxToHandle(target.index)),
        task(YrIdxToHandle(target_task.index)),
        quote(std::make_unique<Pimpl>(kBaseModule, kCrossQuoteType, 0)) {}

  bool stored;  // Opened by handle, or saved since.
  bool entity_cached;
  bool task_cached;
  YrHandle entity;
  YrHandle task;
  std::unique_ptr<Pimpl> quote;  // Never null.
};

namespace {

using Pimpl = YrHelper::YrHelperPimpl;

constexpr bool kExternal = true;

// The task, through the task quote that field 1 holds: the task that the quote names, as its
// Task() reads it. An object that is no task quote names no task. Throws YrNotReadable when that
// quote cannot be opened, so that no task is taken for none.
YrHandle ReadTask(const Pimpl& quote) {
  YrHandle task_quote = YrInValidHandle();
  if (quote.Read(kQuoteTaskQuoteField, kExternal, task_quote) != 0 ||
      !IsEntityIdx(task_quote.index)) {
    return YrInValidHandle();
  }
  const Pimpl opened(task_quote);
  RequireOpened(opened.Handle());
  if (opened.Module() != kBaseModule || opened.Type() != kTaskQuoteType) return YrInValidHandle();
  return YrIdxToHandle(ReadQuoteTarget(opened));
}

// The task's quote is saved, or found, first: a task that cannot have one stores nothing. Field
// 1 takes a reference to it, which a quote that is not stored after all gives back, since a free
// object is destroyed without letting go of what it holds.
YrHandle StoreCrossQuote(Pimpl& quote, YrHandle entity, YrHandle task) {
  const YrHandle task_quote = YrDbTaskQuote(task, 0).Save();
  if (!YrIsHandleValid(task_quote)) return YrInValidHandle();
  if (WriteQuoteTarget(quote, entity.index) != 0 ||
      quote.Write(kQuoteTaskQuoteField, kExternal, task_quote) != 0) {
    return YrInValidHandle();
  }
  quote.SetGlobalAutoReferable(false);
  const YrHandle saved = quote.Save();
  if (!YrIsHandleValid(quote.Handle())) {
    quote.Write(kQuoteTaskQuoteField, kExternal, YrInValidHandle());
  }
  return saved;
}

}  // namespace

YrDbCrossQuotePr::YrDbCrossQuotePr(YrHandle entity, YrHandle task)
    : body_(MakePimpl<YrDbCrossQuoteBody>(entity, task)) {}

YrDbCrossQuotePr::YrDbCrossQuotePr(YrHandle quote) : body_(MakePimpl<YrDbCrossQuoteBody>(quote)) {}

YrDbCrossQuotePr::~YrDbCrossQuotePr() = default;

YrHandle YrDbCrossQuotePr::Entity() const {
  return WithQuoteBody(body_, YrInValidHandle(), [](YrDbCrossQuoteBody& b) {
    return LazyTarget(YrQuoteKind::kCross, *b.quote, b.entity_cached, b.entity);
  });
}

YrHandle YrDbCrossQuotePr::Task() const {
  return WithQuoteBody(body_, YrInValidHandle(), [](YrDbCrossQuoteBody& b) {
    if (!b.task_cached && YrIsHandleValid(b.quote->Handle())) {
      b.task = ReadTask(*b.quote);
      b.task_cached = true;
    }
    return b.task;
  });
}

YrHandle YrDbCrossQuotePr::Handle() const {
  return WithQuoteBody(body_, YrInValidHandle(),
                       [](const YrDbCrossQuoteBody& b) { return b.quote->Handle(); });
}

bool YrDbCrossQuotePr::IsValid() const {
  return WithQuoteBody(body_, false, [this](const YrDbCrossQuoteBody& b) {
    return IsNamedBack(YrQuoteKind::kCross, b.stored, Entity(), *b.quote);
  });
}

// A quote found for the entity may be of another task: its own task is read when asked for.
YrHandle YrDbCrossQuotePr::Save() {
  return WithQuoteBody(body_, YrInValidHandle(), [this](YrDbCrossQuoteBody& b) {
    const YrHandle entity = Entity();
    return SaveQuote(
        YrQuoteKind::kCross, b.quote, b.stored, entity,
        [&](Pimpl& quote) { return StoreCrossQuote(quote, entity, b.task); },
        [&] { b.task_cached = false; });
  });
}

void YrDbCrossQuotePr::Clean() {
  WithQuoteBody(body_, false, [this](YrDbCrossQuoteBody& b) {
    if (YrIsHandleValid(b.quote->Handle()) &&
        DetachQuote(YrQuoteKind::kCross, *b.quote, Entity())) {
      b.quote->Write(kQuoteTaskQuoteField, kExternal, YrInValidHandle());
    }
    b.entity = YrInValidHandle();
    b.task = YrInValidHandle();
    b.entity_cached = true;
    b.task_cached = true;
    return true;
  });
}

YrDbCrossQuote::YrDbCrossQuote(YrHandle entity, YrHandle task)
    : pr_(MakePimpl<YrDbCrossQuotePr>(entity, task)) {}

YrDbCrossQuote::YrDbCrossQuote(YrHandle quote) : pr_(MakePimpl<YrDbCrossQuotePr>(quote)) {}

YrDbCrossQuote::~YrDbCrossQuote() = default;

YrHandle YrDbCrossQuote::Entity() const { return pr_ ? pr_->Entity() : YrInValidHandle(); }

YrHandle YrDbCrossQuote::Task() const { return pr_ ? pr_->Task() : YrInValidHandle(); }

YrHandle YrDbCrossQuote::Handle() const { return pr_ ? pr_->Handle() : YrInValidHandle(); }

bool YrDbCrossQuote::IsValid() const { return pr_ && pr_->IsValid(); }

YrHandle YrDbCrossQuote::Save() { return pr_ ? pr_->Save() : YrInValidHandle(); }

}  // namespace TALVOR::KIVAN::DB
