// What the three quote kinds share: the back-reference that a target keeps of its quote, the
// quote's own target field, and the steps of Save and Clean that do not depend on the kind.

#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "host/index_bridge.h"
#include "store/kinds.h"
#include "store/system_fields.h"
#include "store/type_key.h"
#include "util/catch_all.h"
#include "yrdb/handle.h"
#include "yrdb/helper.h"
#include "yrdb/helper_pimpl.h"

namespace TALVOR::KIVAN::DB::detail {

// Which of its fields a target names its quote back with: a task its field 7, an entity its field
// 8 (cross) or 9 (local).
enum class YrQuoteKind { kTask, kCross, kLocal };

// What a quote member throws, and its boundary turns into the member's failure, when an object
// that an index names cannot be opened or its back-reference cannot be read, as when memory runs
// out: taken for one without a quote, a target would be given a second one.
struct YrNotReadable {};
void RequireOpened(YrHandle opened);  // The handle of the access object opened: valid.
void RequireRead(int result);         // 0.

// The quote type of module 0.
std::uint32_t QuoteType(YrQuoteKind kind);

// Whether the index names an object that can be a target of the kind: a task, or an entity.
bool IsTargetIdx(YrQuoteKind kind, int index);

// The target's back-reference, -1 when it has none. The caller has checked IsTargetIdx. Throws
// YrNotReadable.
int ReadBackReference(YrQuoteKind kind, int target);

// Sets the back-reference: a task's and a cross quote's entity's field is added when it is
// missing; a local quote's entity must have field 9 from its type's properties. 0 or -1.
int WriteBackReference(YrQuoteKind kind, int target, int quote);

// Whether the target is one of the kind and names `quote` back; indices alone are compared.
// Throws YrNotReadable.
bool NamesBack(YrQuoteKind kind, YrHandle target, YrHandle quote);

// The quote's target field, -1 when it cannot be read. The body of the local quote holds a
// YrHelper, which works on the external fields; the others hold the access object.
int ReadQuoteTarget(const YrHelper::YrHelperPimpl& quote);
int ReadQuoteTarget(const YrHelper& quote);
int WriteQuoteTarget(YrHelper::YrHelperPimpl& quote, int target);
int WriteQuoteTarget(YrHelper& quote, int target);

// Whether the opened object is a quote of the kind: module 0 and the kind's type.
template <typename Access>
bool IsQuoteOfKind(YrQuoteKind kind, const Access& quote) {
  return quote.Module() == kBaseModule && quote.Type() == QuoteType(kind);
}

// The target of a quote opened by handle is read on first use; a new quote holds its own. An
// object that is no quote of the kind has none, whatever its field 0 holds.
template <typename Access>
YrHandle LazyTarget(YrQuoteKind kind, const Access& quote, bool& cached, YrHandle& target) {
  if (!cached && YrIsHandleValid(quote.Handle())) {
    target = IsQuoteOfKind(kind, quote) ? YrIdxToHandle(ReadQuoteTarget(quote)) : YrInValidHandle();
    cached = true;
  }
  return target;
}

// The stored quote of the kind that `index` names, opened, when its target field names `target`;
// else null. Throws YrNotReadable when the entity cannot be opened. A back-reference that names no
// such quote (a deleted one, or a copied target's that still names the original's) is no quote of
// this target.
template <typename Access>
std::unique_ptr<Access> OpenQuoteOf(YrQuoteKind kind, int index, int target) {
  if (!IsEntityIdx(index)) return nullptr;
  auto quote = std::make_unique<Access>(YrIdxToHandle(index));
  RequireOpened(quote->Handle());
  const bool ours = IsQuoteOfKind(kind, *quote) && ReadQuoteTarget(*quote) == target;
  return ours ? std::move(quote) : nullptr;
}

// Makes the target name the saved quote back; the invalid handle when that fails.
YrHandle NameBack(YrQuoteKind kind, YrHandle target, YrHandle saved);

// Save of a quote that is stored already: the quote object's Save, which gives its handle. Its
// target, when it has one still, must name it back: a back-reference that an earlier Save failed
// to write is written now, and a target that names another quote of its own fails the Save. An
// object that is no quote of the kind (opened by a handle of another) links nothing.
template <typename Access>
YrHandle SaveStoredQuote(YrQuoteKind kind, Access& quote, YrHandle target) {
  // Cleaned, the target is gone, or no quote of the kind.
  if (!IsTargetIdx(kind, target.index) || !IsQuoteOfKind(kind, quote)) return quote.Save();
  const int back = ReadBackReference(kind, target.index);
  const YrHandle saved = quote.Save();
  if (!YrIsHandleValid(saved) || back == saved.index) return saved;
  if (OpenQuoteOf<Access>(kind, back, target.index)) return YrInValidHandle();
  return NameBack(kind, target, saved);
}

// Whether the target names the quote back. `stored` tells a quote opened by handle, or saved,
// from a new one: once the host has destroyed a stored quote's object (a net delete, an undo) its
// handle is the invalid one, as a new quote's is, but no target names it.
template <typename Access>
bool IsNamedBack(YrQuoteKind kind, bool stored, YrHandle target, const Access& quote) {
  const YrHandle own = quote.Handle();
  return (!stored || YrIsHandleValid(own)) && NamesBack(kind, target, own);
}

// Save, for every kind. A target that names a quote of its own back keeps it: `quote` is replaced
// by that quote, which destroys the new quote object, and reused() is told. Otherwise
// store(quote) writes the quote's fields and saves it, and the target is made to name it back.
// `stored` becomes true once the quote is a stored one; a stored quote whose object is gone saves
// nothing. Every failure gives the invalid handle; what was stored stays.
template <typename Access, typename Store, typename Reused>
YrHandle SaveQuote(YrQuoteKind kind, std::unique_ptr<Access>& quote, bool& stored, YrHandle target,
                   Store store, Reused reused) {
  if (stored) {
    return YrIsHandleValid(quote->Handle()) ? SaveStoredQuote(kind, *quote, target)
                                            : YrInValidHandle();
  }
  if (!IsTargetIdx(kind, target.index)) return YrInValidHandle();
  const int back = ReadBackReference(kind, target.index);
  if (auto existing = OpenQuoteOf<Access>(kind, back, target.index)) {
    quote = std::move(existing);
    stored = true;
    reused();
    return quote->Handle();
  }
  const YrHandle saved = store(*quote);
  stored = YrIsHandleValid(quote->Handle());
  return NameBack(kind, target, saved);
}

template <typename Access, typename Store>
YrHandle SaveQuote(YrQuoteKind kind, std::unique_ptr<Access>& quote, bool& stored, YrHandle target,
                   Store store) {
  return SaveQuote(kind, quote, stored, target, store, [] {});
}

// Clean's steps on a stored quote, for every kind: the target lets go of its back-reference when
// that names this quote (one that names another quote stays), then the quote's target field
// becomes -1, also when the target cannot be read. The results are not looked at; the writes
// report as they do. An object that is no quote of the kind is left alone: false.
template <typename Access>
bool DetachQuote(YrQuoteKind kind, Access& quote, YrHandle target) {
  if (!IsQuoteOfKind(kind, quote)) return false;
  RunsToEnd([&] {
    if (NamesBack(kind, target, quote.Handle())) {
      WriteBackReference(kind, target.index, kInvalidIndex);
    }
  });
  WriteQuoteTarget(quote, kInvalidIndex);
  return true;
}

// The boundary of every quote member: call(body), or `failure` without a body (memory ran out)
// or when the call throws.
template <typename Body, typename Result, typename Call>
Result WithQuoteBody(const std::unique_ptr<Body>& body, Result failure, Call call) {
  return CatchAll(failure, [&]() -> Result { return body ? call(*body) : failure; });
}

}  // namespace TALVOR::KIVAN::DB::detail
