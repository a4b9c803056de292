// The built-in list of entity types that have a host class of their own. Part files depend on it:
// an entity of any other type is stored under the fallback class.

#pragma once

#include <cstdint>
#include <vector>

namespace TALVOR::KIVAN::DB::detail {

// Replaces both vectors by the list, as parallel entries.
void GetKnownTypes(std::vector<int>& modules, std::vector<int>& types);

bool IsKnownType(std::uint32_t module, std::uint32_t type);

}  // namespace TALVOR::KIVAN::DB::detail
