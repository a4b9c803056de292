// What the net runs do with quotes. A quote and its target name each other by plain int fields,
// which the host's index map leaves alone and a delete's walk does not follow. So a copy's links
// are mended to name copies only, and a delete detaches only the quotes whose target it deletes,
// and the targets that it leaves of the quotes that it deletes.

#pragma once

#include <cstdint>
#include <unordered_set>

#include "host/obj.h"
#include "host/orra/net_run.h"
#include "store/system_fields.h"

namespace TALVOR::KIVAN::DB::detail {

// The entity copy's post action: each local quote whose entity goes into the copy goes too, and
// its copy will count the references that the copied objects hold to it. -1 when the host's list
// refuses one. Runs after the index map is reset and before the temporary numbers are reserved.
int TakeLocalQuotesAlong(YrObjMsg* msg, YrOmNetContext& context);

// After the host has copied and remapped, for every object of the copy: a copied entity names the
// copy of its local quote, or -1, and no cross quote; a copied task no task quote; a copied quote
// names the copy of its target when that copy names it back, else -1. The new local quotes count
// the copies' references. Only copies change.
void RepairCopiedQuotes();

// The running delete's clean-up: each quote of the set whose target is in the delete list is
// detached. Another one (an object that is no such quote, or a quote of an entity that stays) is
// left alone: its target's fields may name a quote that was never theirs. So is a quote that goes
// itself.
void CleanCrossQuotes(const std::unordered_set<int>& quotes);
void CleanLocalQuotes(const std::unordered_set<int>& quotes);

// The running delete's other clean-up: a target that stays stops naming a quote that goes, so
// that it can be given a new one. The delete's method notes every entity that it lists.
void NoteListedQuote(int index, const YrObjEntity& entity);
void DetachTargetsOfGoingQuotes();

// Detaches the task quote at `quote` when it is the task quote of the task at `task`.
void CleanTaskQuote(int task, int quote);

}  // namespace TALVOR::KIVAN::DB::detail
