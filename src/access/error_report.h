// The one way in which the access interface tells the user that an operation on an object failed:
// a line in the host's message area that names the object, its module and its type.

#pragma once

#include <cstdint>

namespace TALVOR::KIVAN::DB::detail {

// Returns the status that the failed operation is to return: -1 or, while the user has pressed
// Escape, 0 without a line.
int YrDbErrorReport(int index, std::uint32_t module, std::uint32_t type);

}  // namespace TALVOR::KIVAN::DB::detail
