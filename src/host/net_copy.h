// Copying an object of the part through the host's net copy, with what it takes along.

#pragma once

namespace TALVOR::KIVAN::DB::detail {

// The index of the copy of the stored task, with the entities that the copy takes along; 0 or -1
// when no copy was made.
int NetCopyTask(int index);

}  // namespace TALVOR::KIVAN::DB::detail
