// What the store needs from the host binding above it. Declared here and defined in src/host, so
// that the store includes nothing of the host.

#pragma once

namespace TALVOR::KIVAN::DB::detail {

// The store failure report: shows "error cae db" and returns -1. While the user has pressed Escape
// it shows nothing and returns 0, so a result of 0 does not prove that an operation took place:
// preset what a read is to fill, and treat it as failed if it stays unset.
int AlertCaeDbError();

// Shows "read error", Escape or not.
void AlertReadError();

// Whether the host is running a net copy or a net delete.
bool IsNetOpInProgress();

}  // namespace TALVOR::KIVAN::DB::detail
