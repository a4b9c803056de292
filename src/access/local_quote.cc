// The local quote: a stored object in the active task that names an entity, which names it back
// in its internal field 9. Only an entity whose type declares that field can take one.

#include "access/quote_steps.h"
#include "util/pimpl.h"
#include "yrdb/quote_pr.h"
#include "yrdb/quotes.h"

namespace TALVOR::KIVAN::DB {

using namespace detail;

struct YrDbLocalQuoteBody {
  // Opened on a stored quote, whose entity is read on first use.
  explicit YrDbLocalQuoteBody(YrHandle stored_quote)
      : stored(true),
        cached(false),
        entity(YrInValidHandle()),
        quote(std::make_unique<YrHelper>(stored_quote)) {}
  // A new quote object for the entity, free until Save.
  YrDbLocalQuoteBody(YrHandle target, int /*unused*/)
      : stored(false),
        cached(true),
        entity(YrIdxToHandle(target.index)),
        quote(std::make_unique<YrHelper>(kBaseModule, kLocalQuoteType, 0)) {}

  bool stored;  // Opened by handle, or saved since.
  bool cached;
  YrHandle entity;
  std::unique_ptr<YrHelper> quote;  // Never null.
};

namespace {

// Filed as its type says: referable, not globally, so in the active task.
YrHandle StoreLocalQuote(YrHelper& quote, YrHandle entity) {
  return WriteQuoteTarget(quote, entity.index) == 0 ? quote.Save() : YrInValidHandle();
}

}  // namespace

YrDbLocalQuotePr::YrDbLocalQuotePr(YrHandle quote) : body_(MakePimpl<YrDbLocalQuoteBody>(quote)) {}

YrDbLocalQuotePr::YrDbLocalQuotePr(YrHandle entity, int unused)
    : body_(MakePimpl<YrDbLocalQuoteBody>(entity, unused)) {}

YrDbLocalQuotePr::~YrDbLocalQuotePr() = default;

YrHandle YrDbLocalQuotePr::Entity() const {
  return WithQuoteBody(body_, YrInValidHandle(), [](YrDbLocalQuoteBody& b) {
    return LazyTarget(YrQuoteKind::kLocal, *b.quote, b.cached, b.entity);
  });
}

YrHandle YrDbLocalQuotePr::Handle() const {
  return WithQuoteBody(body_, YrInValidHandle(),
                       [](const YrDbLocalQuoteBody& b) { return b.quote->Handle(); });
}

bool YrDbLocalQuotePr::IsValid() const {
  return WithQuoteBody(body_, false, [this](const YrDbLocalQuoteBody& b) {
    return IsNamedBack(YrQuoteKind::kLocal, b.stored, Entity(), *b.quote);
  });
}

// An entity without field 9 cannot name the quote back: the quote is stored, and Save fails.
YrHandle YrDbLocalQuotePr::Save() {
  return WithQuoteBody(body_, YrInValidHandle(), [this](YrDbLocalQuoteBody& b) {
    const YrHandle entity = Entity();
    return SaveQuote(YrQuoteKind::kLocal, b.quote, b.stored, entity,
                     [&](YrHelper& quote) { return StoreLocalQuote(quote, entity); });
  });
}

void YrDbLocalQuotePr::Clean() {
  WithQuoteBody(body_, false, [this](YrDbLocalQuoteBody& b) {
    if (YrIsHandleValid(b.quote->Handle())) DetachQuote(YrQuoteKind::kLocal, *b.quote, Entity());
    b.entity = YrInValidHandle();
    b.cached = true;
    return true;
  });
}

YrDbLocalQuote::YrDbLocalQuote(YrHandle quote) : pr_(MakePimpl<YrDbLocalQuotePr>(quote)) {}

YrDbLocalQuote::YrDbLocalQuote(YrHandle entity, int unused)
    : pr_(MakePimpl<YrDbLocalQuotePr>(entity, unused)) {}

YrDbLocalQuote::~YrDbLocalQuote() = default;

YrHandle YrDbLocalQuote::Entity() const { return pr_ ? pr_->Entity() : YrInValidHandle(); }

YrHandle YrDbLocalQuote::Handle() const { return pr_ ? pr_->Handle() : YrInValidHandle(); }

bool YrDbLocalQuote::IsValid() const { return pr_ && pr_->IsValid(); }

YrHandle YrDbLocalQuote::Save() { return pr_ ? pr_->Save() : YrInValidHandle(); }

}  // namespace TALVOR::KIVAN::DB
