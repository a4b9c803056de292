// Quotes: stored reference objects of module 0 that name a task (task quote) or an entity (cross
// and local quote) while the target names its quote back. A target has at most one quote of each
// kind; saving a second one for it gives the first.

#pragma once

#include <memory>

#include "yrdb/export.h"
#include "yrdb/types.h"

namespace TALVOR::KIVAN::DB {

class YrDbCrossQuotePr;
class YrDbLocalQuotePr;
struct YrDbTaskQuoteBody;

// Handles of targets are {index, -1, -1, -1}; the invalid handle means no target. A quote made for
// a target holds a new quote object until Save; one opened by handle reads its targets on first use.
// Every failure of Save gives the invalid handle and reports nothing of its own; what it stored
// before the failure stays stored, and a later Save of the same quote tries again to make the
// target name it back. IsValid compares indices, so a new quote of a target without one is valid.

// A quote of a task (module 0, type 4), named back by the task's internal field 7.
class YRDB_EXPORT YrDbTaskQuote {
 public:
  explicit YrDbTaskQuote(YrHandle quote);
  YrDbTaskQuote(YrHandle task, int unused);
  YrDbTaskQuote(const YrDbTaskQuote&) = delete;
  YrDbTaskQuote& operator=(const YrDbTaskQuote&) = delete;
  ~YrDbTaskQuote();  // A quote object that was never saved is destroyed.

  YrHandle Handle() const;
  YrHandle Task() const;
  bool IsValid() const;  // Whether the task names this quote back.
  YrHandle Save();
  void Clean();  // Detaches: the task's back-reference and the quote's target become -1.

 private:
  std::unique_ptr<YrDbTaskQuoteBody> body_;
};

// A quote of an entity within a task (module 0, type 5), named back by the entity's internal
// field 8. It holds the task's task quote.
class YRDB_EXPORT YrDbCrossQuote {
 public:
  YrDbCrossQuote(YrHandle entity, YrHandle task);
  explicit YrDbCrossQuote(YrHandle quote);
  YrDbCrossQuote(const YrDbCrossQuote&) = delete;
  YrDbCrossQuote& operator=(const YrDbCrossQuote&) = delete;
  ~YrDbCrossQuote();

  YrHandle Entity() const;
  YrHandle Task() const;
  YrHandle Handle() const;
  bool IsValid() const;
  YrHandle Save();

 private:
  std::unique_ptr<YrDbCrossQuotePr> pr_;
};

// A quote of an entity (module 0, type 6), named back by the entity's internal field 9, which the
// entity's type must declare.
class YRDB_EXPORT YrDbLocalQuote {
 public:
  explicit YrDbLocalQuote(YrHandle quote);
  YrDbLocalQuote(YrHandle entity, int unused);
  YrDbLocalQuote(const YrDbLocalQuote&) = delete;
  YrDbLocalQuote& operator=(const YrDbLocalQuote&) = delete;
  ~YrDbLocalQuote();

  YrHandle Entity() const;
  YrHandle Handle() const;
  bool IsValid() const;
  YrHandle Save();

 private:
  std::unique_ptr<YrDbLocalQuotePr> pr_;
};

}  // namespace TALVOR::KIVAN::DB
