#include "util/system_regions.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

namespace TALVOR::KIVAN::DB::detail {
namespace {

// Each region aligned, all of it writable, and none sharing a byte with another: a region cut
// wrongly out of its larger mapping loses pages at one end or keeps a neighbour's.
template <typename Map, typename Unmap>
void ExpectAlignedWholeRegions(Map map, Unmap unmap) {
  std::vector<unsigned char*> regions;
  for (int i = 0; i < 4; ++i) {
    auto* region = static_cast<unsigned char*>(map());
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(region) % kRegionBytes, 0u);
    std::memset(region, i + 1, kRegionBytes);
    regions.push_back(region);
  }
  for (std::size_t i = 0; i < regions.size(); ++i) {
    EXPECT_EQ(regions[i][0], i + 1);
    EXPECT_EQ(regions[i][kRegionBytes - 1], i + 1);
  }
  for (unsigned char* region : regions) unmap(region);
}

TEST(SystemRegions, AreAlignedWholeAndApart) {
  ExpectAlignedWholeRegions(&MapRegion, &UnmapRegion);
#if defined(__linux__)
  ExpectAlignedWholeRegions(&MapPages, &UnmapPages);
#endif
}

}  // namespace
}  // namespace TALVOR::KIVAN::DB::detail
