// Rewriting the object indices that a block stores when the host gives objects new indices: after
// a net copy, the copies' indices name the copies' counterparts.

#pragma once

namespace TALVOR::KIVAN::DB::detail {

// One stored index through the host's map. An index of a block of this library that the running
// copy did not reserve stays as it is; for one that it did, old -> new is recorded once.
void RemapStoredIdx(int& index);

}  // namespace TALVOR::KIVAN::DB::detail
