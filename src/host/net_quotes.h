// What a net copy does with quotes. A quote and its target name each other by plain int fields,
// which the host's index map leaves alone: after a copy they still name the originals. So the
// copy's links are mended to name copies only.

#pragma once

#include <cstdint>
#include <unordered_set>

#include "host/orra/net_run.h"

namespace TALVOR::KIVAN::DB::detail {

// The entity's internal fields that name its quotes, -1 for none.
constexpr std::uint32_t kCrossQuoteField = 8;
constexpr std::uint32_t kLocalQuoteField = 9;

// The entity copy's post action: each local quote whose entity goes into the copy goes too, and
// its copy will count the references that the copied objects hold to it. -1 when the host's list
// refuses one. Runs after the index map is reset and before the temporary numbers are reserved.
int TakeLocalQuotesAlong(YrObjMsg* msg, YrOmNetContext& context);

// After the host has copied and remapped, for every object of the copy: a copied entity names the
// copy of its local quote, or -1, and no cross quote; a copied task no task quote; a copied quote
// names the copy of its target when that copy names it back, else -1. The new local quotes count
// the copies' references. Only copies change.
void RepairCopiedQuotes();

}  // namespace TALVOR::KIVAN::DB::detail
