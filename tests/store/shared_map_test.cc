#include "store/shared_map.h"

#include <map>
#include <random>

#include "store/value.h"
#include "support/library_test.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

using SharedMap = LibraryTest;

// A family of maps that share with each other, each checked against a plain map of its own.
TEST_F(SharedMap, BehavesLikeIndependentMapsUnderRandomSharing) {
  constexpr int kMaps = 4;
  {
    YrSharedMap<std::uint32_t, YrValue> maps[kMaps];
    std::map<std::uint32_t, YrBytes> models[kMaps];
    std::mt19937 random(1);
    for (int step = 0; step < 3000; ++step) {
      const auto a = random() % kMaps, b = random() % kMaps, action = random() % 10;
      const auto key = static_cast<std::uint32_t>(random() % 150 * 0x1000001);
      const YrBytes bytes = std::to_string(step);
      if (action < 2) {
        maps[a] = action == 0 ? maps[b] : maps[b].DeepCopy();
        models[a] = models[b];
      } else if (action < 5 && maps[a].Find(key)) {
        maps[a].Unshare();
        maps[a].Find(key)->Unshare();
        maps[a].Find(key)->AssignData(models[a].at(key) = bytes);
      } else if (action == 9) {
        // A few entries, keys repeated, in any order: the first of each key stays.
        std::vector<YrSharedMap<std::uint32_t, YrValue>::Entry> entries;
        models[a].clear();
        for (auto left = random() % 40; left > 0; --left) {
          const auto loaded = static_cast<std::uint32_t>(random() % 20);
          entries.push_back({loaded, YrValue(YrKind<Data>(), bytes + "/" + std::to_string(left))});
          models[a].emplace(loaded, bytes + "/" + std::to_string(left));
        }
        maps[a] = YrSharedMap<std::uint32_t, YrValue>::Load(std::move(entries));
      } else {
        maps[a].Insert(key, YrValue(YrKind<Data>(), bytes));
        models[a].emplace(key, bytes);
      }

      ASSERT_EQ(maps[b].size(), models[b].size());
      auto expected = models[b].begin();
      for (const auto& entry : maps[b]) {
        const YrBytes* stored = nullptr;
        entry.value.Get<Data>(stored);
        ASSERT_TRUE(entry.key == expected->first && *stored == expected->second) << step;
        ++expected;
      }
    }
  }
  EXPECT_EQ(YrContainerPool::GetInstance<char>().Size(), 0u);
}

}  // namespace
}  // namespace TALVOR::KIVAN::DB::detail
