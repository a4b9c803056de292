// The objects behind the entity quotes of quotes.h, with Clean, which the net runs use to detach
// the quotes of what they copy or delete.

#pragma once

#include <memory>

#include "yrdb/export.h"
#include "yrdb/types.h"

namespace TALVOR::KIVAN::DB {

struct YrDbCrossQuoteBody;
struct YrDbLocalQuoteBody;

class YRDB_EXPORT YrDbCrossQuotePr {
 public:
  YrDbCrossQuotePr(YrHandle entity, YrHandle task);
  explicit YrDbCrossQuotePr(YrHandle quote);
  YrDbCrossQuotePr(const YrDbCrossQuotePr&) = delete;
  YrDbCrossQuotePr& operator=(const YrDbCrossQuotePr&) = delete;
  ~YrDbCrossQuotePr();

  YrHandle Entity() const;
  YrHandle Task() const;
  YrHandle Handle() const;
  bool IsValid() const;
  YrHandle Save();
  // The entity's internal field 8 becomes -1, the quote's entity -1 and its task quote invalid
  // (which lets go of the task quote).
  void Clean();

 private:
  std::unique_ptr<YrDbCrossQuoteBody> body_;
};

class YRDB_EXPORT YrDbLocalQuotePr {
 public:
  explicit YrDbLocalQuotePr(YrHandle quote);
  YrDbLocalQuotePr(YrHandle entity, int unused);
  YrDbLocalQuotePr(const YrDbLocalQuotePr&) = delete;
  YrDbLocalQuotePr& operator=(const YrDbLocalQuotePr&) = delete;
  ~YrDbLocalQuotePr();

  YrHandle Entity() const;
  YrHandle Handle() const;
  bool IsValid() const;
  YrHandle Save();
  void Clean();  // The entity's internal field 9 becomes -1, and the quote's entity -1.

 private:
  std::unique_ptr<YrDbLocalQuoteBody> body_;
};

}  // namespace TALVOR::KIVAN::DB
