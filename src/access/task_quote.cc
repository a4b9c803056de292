// The task quote: a stored object under the root that names a task, which names it back in its
// internal field 7.

#include "yrdb/quotes.h"

#include "access/quote_steps.h"
#include "util/pimpl.h"

namespace TALVOR::KIVAN::DB {

using namespace detail;

struct YrDbTaskQuoteBody {
  using Pimpl = YrHelper::YrHelperPimpl;

  // Opened on a stored quote, whose task is read on first use.
  explicit YrDbTaskQuoteBody(YrHandle stored_quote)
      : stored(true),
        cached(false),
        task(YrInValidHandle()),
        quote(std::make_unique<Pimpl>(stored_quote)) {}
  // A new quote object for the task, free until Save.
  YrDbTaskQuoteBody(YrHandle target, int /*unused*/)
      : stored(false),
        cached(true),
        task(YrIdxToHandle(target.index)),
        quote(std::make_unique<Pimpl>(kBaseModule, kTaskQuoteType, 0)) {}

  bool stored;  // Opened by handle, or saved since.
  bool cached;
  YrHandle task;
  std::unique_ptr<Pimpl> quote;  // Never null.
};

namespace {

// The new quote names the task and is filed under the root, globally referable, with one
// reference for the root's list.
YrHandle StoreTaskQuote(YrHelper::YrHelperPimpl& quote, YrHandle task) {
  if (WriteQuoteTarget(quote, task.index) != 0) return YrInValidHandle();
  quote.SetGlobalAutoReferable(false);
  return quote.Save();
}

}  // namespace

YrDbTaskQuote::YrDbTaskQuote(YrHandle quote) : body_(MakePimpl<YrDbTaskQuoteBody>(quote)) {}

YrDbTaskQuote::YrDbTaskQuote(YrHandle task, int unused)
    : body_(MakePimpl<YrDbTaskQuoteBody>(task, unused)) {}

YrDbTaskQuote::~YrDbTaskQuote() = default;

YrHandle YrDbTaskQuote::Handle() const {
  return WithQuoteBody(body_, YrInValidHandle(),
                       [](const YrDbTaskQuoteBody& b) { return b.quote->Handle(); });
}

YrHandle YrDbTaskQuote::Task() const {
  return WithQuoteBody(body_, YrInValidHandle(), [](YrDbTaskQuoteBody& b) {
    return LazyTarget(YrQuoteKind::kTask, *b.quote, b.cached, b.task);
  });
}

bool YrDbTaskQuote::IsValid() const {
  return WithQuoteBody(body_, false, [this](const YrDbTaskQuoteBody& b) {
    return IsNamedBack(YrQuoteKind::kTask, b.stored, Task(), *b.quote);
  });
}

YrHandle YrDbTaskQuote::Save() {
  return WithQuoteBody(body_, YrInValidHandle(), [this](YrDbTaskQuoteBody& b) {
    const YrHandle task = Task();
    return SaveQuote(YrQuoteKind::kTask, b.quote, b.stored, task,
                     [&](YrHelper::YrHelperPimpl& quote) { return StoreTaskQuote(quote, task); });
  });
}

void YrDbTaskQuote::Clean() {
  WithQuoteBody(body_, false, [this](YrDbTaskQuoteBody& b) {
    if (YrIsHandleValid(b.quote->Handle())) DetachQuote(YrQuoteKind::kTask, *b.quote, Task());
    b.task = YrInValidHandle();
    b.cached = true;
    return true;
  });
}

}  // namespace TALVOR::KIVAN::DB
