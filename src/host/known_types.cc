#include "host/known_types.h"

#include <algorithm>
#include <iterator>

namespace TALVOR::KIVAN::DB::detail {
namespace {

struct TypeRange {
  std::uint32_t module;
  std::uint32_t first;
  std::uint32_t last;  // Inclusive.
};

// clang-format off
constexpr TypeRange kKnownTypes[] = {
    {0, 31, 54}, {0, 56, 66},
    {1, 1, 15}, {1, 18, 20}, {1, 200, 206}, {1, 209, 213}, {1, 300, 307}, {1, 400, 404},
    {3, 1, 1},
    {4, 2, 8}, {4, 10, 12},
    {5, 4, 8}, {5, 11, 19}, {5, 21, 29}, {5, 31, 33},
    {6, 1, 6},
    {8, 2, 13}, {8, 15, 23}, {8, 25, 28}, {8, 30, 32}, {8, 35, 35},
    {7, 0, 0},
};
// clang-format on

}  // namespace

void GetKnownTypes(std::vector<int>& modules, std::vector<int>& types) {
  modules.clear();
  types.clear();
  for (const TypeRange& range : kKnownTypes) {
    for (std::uint32_t type = range.first; type <= range.last; ++type) {
      modules.push_back(static_cast<int>(range.module));
      types.push_back(static_cast<int>(type));
    }
  }
}

bool IsKnownType(std::uint32_t module, std::uint32_t type) {
  return std::any_of(std::begin(kKnownTypes), std::end(kKnownTypes), [=](const TypeRange& range) {
    return range.module == module && range.first <= type && type <= range.last;
  });
}

}  // namespace TALVOR::KIVAN::DB::detail
