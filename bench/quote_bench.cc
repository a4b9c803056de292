// What a quote costs where a module meets it most: opening a stored quote by its handle and testing
// that its target still names it, and saving a new quote for a target that has one already, which
// finds that quote and destroys the new quote object. The argument picks the kind: 0 task quote,
// 1 cross quote, 2 local quote.

#include <memory>

#include <benchmark/benchmark.h>

#include "fresh_part.h"

#include "simhost/control.h"
#include "util/process_wide.h"
#include "yrdb/handle.h"
#include "yrdb/helper.h"
#include "yrdb/init.h"
#include "yrdb/property_builder.h"
#include "yrdb/quote_pr.h"
#include "yrdb/quotes.h"
#include "yrdb/register_helper.h"
#include "yrdb/root_helper.h"
#include "yrdb/task_helper.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

// An active task and a stored entity of a type that can take a local quote, each with a stored
// quote of the kind.
class QuotedPart {
 public:
  explicit QuotedPart(int kind) : kind_(kind) {
    yrdb_bench::StartInFreshPart();
    YrRegisterHelper type;
    type.SetModule(1);
    type.SetType(10);
    type.SetReferable(true);
    type.AddField(1, 0);
    type.Register();
    YrPropertyBuilder properties(1, 10);
    properties.AddField(9, -1);
    properties.Buid();

    YrTaskHelper task;
    task_ = task.Save();
    YrRootHelper().WriteActiveTask(task_);
    entity_ = YrHelper(1, 10, 0).Save();
    quote_ = Save();
  }
  ~QuotedPart() { simhost::Reset(); }

  // A new quote of the kind for the target, saved.
  YrHandle Save() const {
    switch (kind_) {
      case 0:
        return YrDbTaskQuote(task_, 0).Save();
      case 1:
        return YrDbCrossQuote(entity_, task_).Save();
      default:
        return YrDbLocalQuote(entity_, 0).Save();
    }
  }

  bool IsValid() const {
    switch (kind_) {
      case 0:
        return YrDbTaskQuote(quote_).IsValid();
      case 1:
        return YrDbCrossQuote(quote_).IsValid();
      default:
        return YrDbLocalQuote(quote_).IsValid();
    }
  }

  YrHandle quote() const { return quote_; }

 private:
  int kind_;
  YrHandle task_{};
  YrHandle entity_{};
  YrHandle quote_{};
};

void OpenedQuoteIsValid(benchmark::State& state) {
  const QuotedPart part(static_cast<int>(state.range(0)));
  if (!part.IsValid()) state.SkipWithError("the quote is not valid");
  for (auto _ : state) benchmark::DoNotOptimize(part.IsValid());
}
BENCHMARK(OpenedQuoteIsValid)->DenseRange(0, 2);

void NewQuoteSavedAsTheTargetsOwn(benchmark::State& state) {
  const QuotedPart part(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    if (part.Save().index != part.quote().index) state.SkipWithError("another quote was saved");
  }
}
BENCHMARK(NewQuoteSavedAsTheTargetsOwn)->DenseRange(0, 2);

}  // namespace
}  // namespace TALVOR::KIVAN::DB::detail
