#include "store/shared_map.h"

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "store/group.h"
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

// Keys that run densely from the first sit at their distance from it, and a look-up may start
// there; these layouts put every other key, or a key beyond the end, at the position that a probe
// reads. A value of alignment one packs the entries, which then keep their keys unaligned too.
template <typename Value>
void ExpectFindsAndInsertsByKeyWhateverTheLayout() {
  using Map = YrSharedMap<std::uint32_t, Value>;
  const std::vector<std::vector<std::uint32_t>> layouts = {
      {0, 1, 2, 3, 4},       {1, 2, 3, 4, 5},          {1, 3, 4, 5}, {2, 4, 5, 6, 14},
      {0, 2, 4, 6},          {0, 1, 5, 6, 7},          {3},          {0, 1, 2, 10, 11, 12},
      {7, 8, 9, 0x7FFFFFFF}, {0xFFFFFFFE, 0xFFFFFFFF},
  };
  for (const auto& keys : layouts) {
    std::vector<typename Map::Entry> entries;
    for (std::uint32_t key : keys) entries.push_back({key, static_cast<int>(key % 1000) + 1});
    auto map = Map::Load(std::move(entries));
    const std::set<std::uint32_t> present(keys.begin(), keys.end());
    for (std::uint32_t key = 0; key < 16; ++key) {
      const Value* found = map.Find(key);
      if (present.count(key) != 0) {
        ASSERT_TRUE(found) << key;
        EXPECT_EQ(int{*found}, static_cast<int>(key) + 1) << key;
      } else {
        EXPECT_FALSE(found) << key;
      }
    }
    for (std::uint32_t key : keys) EXPECT_TRUE(map.Find(key)) << key;

    // Each missing key goes to its place in the order, and a present key keeps its value.
    for (std::uint32_t key = 0; key < 16; ++key) map.Insert(key, -static_cast<int>(key) - 1);
    std::uint32_t previous = 0;
    bool first = true;
    for (const auto& entry : map) {
      EXPECT_TRUE(first || previous < entry.key) << entry.key;
      const int expected = present.count(entry.key) != 0 ? static_cast<int>(entry.key % 1000) + 1
                                                         : -static_cast<int>(entry.key) - 1;
      EXPECT_EQ(int{entry.value}, expected) << entry.key;
      previous = entry.key;
      first = false;
    }
    EXPECT_EQ(map.size(),
              present.size() + 16 -
                  std::count_if(present.begin(), present.end(), [](auto k) { return k < 16; }));
  }
}

// A field store holds an entry per field of every block and of every undo state: a field id
// with a value or a group, nothing between.
TEST(SharedMapEntry, PacksAFieldIdWithAValueOrAGroupInThirteenBytes) {
  using ValueEntry = YrSharedMap<std::uint32_t, YrValue>::Entry;
  using GroupEntry = YrSharedMap<std::uint32_t, YrGroup>::Entry;
  EXPECT_EQ(sizeof(ValueEntry), 13u);
  EXPECT_EQ(sizeof(GroupEntry), 13u);
  EXPECT_EQ(alignof(ValueEntry), 1u);
  EXPECT_EQ(alignof(GroupEntry), 1u);
}

TEST_F(SharedMap, FindsAndInsertsByKeyWhateverTheLayout) {
  ExpectFindsAndInsertsByKeyWhateverTheLayout<int>();
  static_assert(sizeof(YrSharedMap<std::uint32_t, YrUnaligned<int>>::Entry) == 8);
  ExpectFindsAndInsertsByKeyWhateverTheLayout<YrUnaligned<int>>();
}

// A copy made whole, as a new block's, lies elsewhere than one that a change makes; either way it
// is private until copied, and shared once copied.
TEST_F(SharedMap, CopiesAnArrayOnlyWhileAnotherMapSharesIt) {
  YrSharedMap<std::uint32_t, int> source;
  for (std::uint32_t key = 0; key < 5; ++key) source.Insert(key, 1);
  std::vector<YrSharedMap<std::uint32_t, int>::Entry> entries = {{2, 1}, {1, 1}};
  YrSharedMap<std::uint32_t, int> maps[] = {
      source.DeepCopy(), std::move(source),
      YrSharedMap<std::uint32_t, int>::Load(std::move(entries))};
  for (auto& map : maps) {
    const auto array = map.begin();
    map.Unshare();
    EXPECT_EQ(map.begin(), array) << "a private array stays in place";
    const YrSharedMap<std::uint32_t, int> sharer = map;
    map.Unshare();
    EXPECT_NE(map.begin(), array) << "a shared array is copied";
    EXPECT_EQ(sharer.begin(), array);
  }
}

using IntMap = YrSharedMap<std::uint32_t, int>;

std::vector<std::uint32_t> Keys(std::uint32_t from, std::uint32_t to, int step) {
  std::vector<std::uint32_t> keys;
  for (auto key = from; key != to; key += step) keys.push_back(key);
  return keys;
}

// A map filled entry by entry, each entry's value its position in `keys`.
IntMap Fill(const std::vector<std::uint32_t>& keys, std::uint32_t claimed) {
  IntMap::Filler filler(claimed);
  for (std::size_t i = 0; i < keys.size(); ++i) filler.Add(keys[i], static_cast<int>(i));
  return std::move(filler).Finish();
}

using Contents = std::vector<std::pair<std::uint32_t, int>>;

Contents ContentsOf(const IntMap& map) {
  Contents contents;
  for (const auto& entry : map) contents.emplace_back(entry.key, entry.value);
  return contents;
}

// What a map filled from `keys` holds: the first entry of each key.
std::map<std::uint32_t, int> ModelOf(const std::vector<std::uint32_t>& keys) {
  std::map<std::uint32_t, int> model;
  for (std::size_t i = 0; i < keys.size(); ++i) model.emplace(keys[i], static_cast<int>(i));
  return model;
}

// A filler takes its entries in the order a record gives them and trusts no count: however many
// the count claims, the map holds those that came, by ascending key, the first of a key kept; and
// it stays a map that takes more.
TEST_F(SharedMap, FillerOrdersWhatArrivesWhateverTheCountClaims) {
  const std::vector<std::vector<std::uint32_t>> orders = {
      {},
      {0, 1, 2, 3, 9, 4},  // A record's usual two runs.
      {2, 3, 4, 1, 2, 0},  // ... the second meets the first.
      Keys(0, 40, 1),      // More than the room taken before the entries arrive.
      Keys(40, 0, -1),     // Descending, past what sliding in may cost.
      {7, 7, 7, 3, 3, 9},
  };
  for (const auto& keys : orders) {
    const auto size = static_cast<std::uint32_t>(keys.size());
    for (const std::uint32_t claimed : {0u, 1u, size, 0xFFFFFFFFu}) {
      SCOPED_TRACE(::testing::PrintToString(keys) + " claimed " + std::to_string(claimed));
      std::map<std::uint32_t, int> model = ModelOf(keys);
      IntMap map = Fill(keys, claimed);
      EXPECT_EQ(ContentsOf(map), Contents(model.begin(), model.end()));
      for (std::uint32_t key = 0; key < 60; key += 3) {
        map.Insert(key, -1);
        model.emplace(key, -1);
      }
      EXPECT_EQ(ContentsOf(map), Contents(model.begin(), model.end()));
    }
  }
}

// Byte data owns its bytes through every growth, slide and ordering of the filler's array: the
// map ends with one owner for each value it keeps, and a value dropped as a second of its key, or
// the map, gives its bytes back.
TEST_F(SharedMap, FillerKeepsEachValueOwnedOnce) {
  std::vector<std::uint32_t> keys = Keys(0, 40, 1);
  const std::vector<std::uint32_t> descending = Keys(45, 5, -1);
  keys.insert(keys.end(), descending.begin(), descending.end());
  for (const std::uint32_t claimed : {1u, 80u}) {
    SCOPED_TRACE(claimed);
    {
      YrSharedMap<std::uint32_t, YrValue>::Filler filler(claimed);
      for (std::size_t i = 0; i < keys.size(); ++i) {
        filler.Add(keys[i], YrKind<Data>(), YrBytes("value " + std::to_string(i)));
      }
      const auto map = std::move(filler).Finish();
      ASSERT_EQ(map.size(), 46u);
      EXPECT_EQ(YrContainerPool::GetInstance<char>().Size(), 46u);
      const std::map<std::uint32_t, int> model = ModelOf(keys);
      auto expected = model.begin();
      for (const auto& entry : map) {
        const YrBytes* stored = nullptr;
        ASSERT_TRUE(entry.value.Get<Data>(stored));
        EXPECT_EQ(entry.key, expected->first);
        EXPECT_EQ(*stored, "value " + std::to_string(expected->second));
        ++expected;
      }
    }
    EXPECT_EQ(YrContainerPool::GetInstance<char>().Size(), 0u);
  }
  {
    YrSharedMap<std::uint32_t, YrValue>::Filler unfinished(1);
    for (const std::uint32_t key : {3u, 1u, 2u}) unfinished.Add(key, YrKind<Data>(), YrBytes("x"));
  }
  EXPECT_EQ(YrContainerPool::GetInstance<char>().Size(), 0u) << "a filler left unfinished";
}

using Model = std::map<std::uint32_t, int>;

// The map against its model: its entries by ascending key, read by a walk, by position and
// through the arrow, and a find of each key, of the keys beside each and of the keys at both
// ends of the range, which a distance from the first key wraps round.
void ExpectHolds(const IntMap& map, const Model& model) {
  ASSERT_EQ(ContentsOf(map), Contents(model.begin(), model.end()));
  std::uint32_t i = 0;
  for (auto entry = map.begin(); entry != map.end(); ++entry, ++i) {
    EXPECT_EQ(map.begin()[i].key, entry->key);
    EXPECT_EQ(&map.begin()[i].value, &entry->value);
  }
  std::set<std::uint32_t> probes = {0, 1, 2, 0xFFFFFFFE, 0xFFFFFFFF};
  for (const auto& [key, value] : model) probes.insert({key - 1, key, key + 1});
  for (const std::uint32_t key : probes) {
    const int* found = map.Find(key);
    const auto expected = model.find(key);
    if (expected == model.end()) {
      EXPECT_FALSE(found) << key << " is absent";
    } else {
      ASSERT_TRUE(found) << key << " is present";
      EXPECT_EQ(*found, expected->second) << key;
    }
  }
}

// Keys to insert into a map of the model's keys: one just before its first, one just after its
// last, the first absent one between them, one a gap past the end, 0, and one that is present.
std::vector<std::uint32_t> InsertedKeys(const Model& model) {
  if (model.empty()) return {5, 4, 6, 9};
  const std::uint32_t first = model.begin()->first, last = model.rbegin()->first;
  std::vector<std::uint32_t> keys;
  if (first != 0) keys.push_back(first - 1);
  if (last != 0xFFFFFFFF) keys.push_back(last + 1);
  for (std::uint32_t key = first; key != last; ++key) {
    if (model.count(key) == 0) {
      keys.push_back(key);
      break;
    }
  }
  if (last < 0xFFFFFFF0) keys.push_back(last + 4);
  keys.push_back(0);
  keys.push_back(first);
  return keys;
}

// Whatever layout the keys give the array, dense or keyed, and however the map came by it, the
// map answers as an ordered map: through inserts that keep the keys dense, open a gap or close
// one, and while other maps share its array, which no insert or write through one map reaches.
TEST_F(SharedMap, AnswersAsAnOrderedMapInEveryLayout) {
  enum Made { kLoaded, kFilled, kInserted };
  const struct {
    const char* what;
    std::vector<std::uint32_t> keys;
    Made made;
  } layouts[] = {
      {"dense from 0", Keys(0, 9, 1), kLoaded},
      {"dense from 0, filled", Keys(0, 9, 1), kFilled},
      {"dense from 1", {1, 2, 3, 4}, kFilled},
      {"dense from 1, inserted", {1, 2, 3, 4}, kInserted},
      {"a hole", {0, 1, 3, 4}, kFilled},
      {"a hole, loaded", {1, 2, 4}, kLoaded},
      {"sparse", {2, 40, 7, 1000}, kInserted},
      {"sparse, filled", {2, 7, 40, 1000}, kFilled},
      {"dense, turned sparse by an insert and back", {0, 1, 2, 3, 4, 6, 5}, kInserted},
      {"dense, grown at its front", {5, 4, 3, 2}, kInserted},
      {"repeated keys out of order, loaded", {3, 1, 2, 1, 0, 3}, kLoaded},
      {"repeated keys out of order, filled", {3, 1, 2, 1, 0, 3}, kFilled},
      {"a record's two runs that end dense", {1, 2, 4, 5, 3}, kFilled},
      {"a record's two runs that end keyed", {1, 2, 5, 6, 3}, kFilled},
      {"a record's byte data last, below the first key", {2, 3, 4, 1}, kFilled},
      {"descending, each below the first key", {5, 4, 3, 2, 1, 0}, kFilled},
      {"0, then the top key", {0, 0xFFFFFFFF}, kFilled},
      {"the top keys", {0xFFFFFFFE, 0xFFFFFFFF}, kFilled},
      {"the top key, then 0", {0xFFFFFFFF, 0, 1}, kFilled},
      {"the top key, then 0, loaded", {0xFFFFFFFF, 0}, kLoaded},
      {"the top key, then 0, inserted", {0xFFFFFFFF, 0}, kInserted},
      {"one key", {7}, kInserted},
      {"dense, past a filler's first room", Keys(3, 40, 1), kFilled},
      {"every other key, past a filler's first room", Keys(0, 60, 2), kFilled},
  };
  for (const auto& layout : layouts) {
    SCOPED_TRACE(layout.what);
    IntMap map;
    if (layout.made == kFilled) {
      map = Fill(layout.keys, static_cast<std::uint32_t>(layout.keys.size()));
    } else if (layout.made == kLoaded) {
      std::vector<IntMap::Entry> entries;
      for (std::size_t i = 0; i < layout.keys.size(); ++i) {
        entries.push_back({layout.keys[i], static_cast<int>(i)});
      }
      map = IntMap::Load(std::move(entries));
    } else {
      for (std::size_t i = 0; i < layout.keys.size(); ++i) {
        map.Insert(layout.keys[i], static_cast<int>(i));
      }
    }
    Model model = ModelOf(layout.keys);
    ExpectHolds(map, model);

    const IntMap before = map;
    for (const std::uint32_t key : InsertedKeys(model)) {
      SCOPED_TRACE(key);
      const IntMap sharer = map;
      const Model shared = model;
      map.Insert(key, 100 + static_cast<int>(key % 100));
      model.emplace(key, 100 + static_cast<int>(key % 100));
      ExpectHolds(map, model);
      ExpectHolds(sharer, shared);
    }
    ExpectHolds(before, ModelOf(layout.keys));

    IntMap copies[] = {map, map.DeepCopy()};
    for (IntMap& copy : copies) {
      copy.Unshare();
      for (auto&& [key, value] : copy) value = -value - 1;
      Model negated = model;
      for (auto& [key, value] : negated) value = -value - 1;
      ExpectHolds(copy, negated);
      ExpectHolds(map, model);
    }
  }
}

using ValueMap = YrSharedMap<std::uint32_t, YrValue>;

const YrBytes* BytesAt(const ValueMap& map, std::uint32_t key) {
  const YrBytes* bytes = nullptr;
  const YrValue* value = map.Find(key);
  return value && value->Get<Data>(bytes) ? bytes : nullptr;
}

// A copy whose walk finds no byte data lets the copies of that array skip theirs. Byte data that
// enters such an array afterwards, in its place when the array has room or in a new one when it
// has none, is shared and owned as in any other; and the array, private again, stays in place.
TEST_F(SharedMap, SharesAndOwnsByteDataThatEntersAnArrayCopiedWithoutAny) {
  struct Copy {
    const char* what;
    ValueMap (*make)(const ValueMap&);
  } copies[] = {
      {"shared, then made private", [](const ValueMap& map) {
         ValueMap copy = map;
         copy.Unshare();
         return copy;
       }},
      {"deep", [](const ValueMap& map) { return map.DeepCopy(); }},
  };
  for (const std::uint32_t scalars : {9u, 17u}) {  // Without room for one more, and with it.
    for (const Copy& copy : copies) {
      SCOPED_TRACE(std::to_string(scalars) + " scalars, copy " + copy.what);
      {
        ValueMap made;
        for (std::uint32_t key = 0; key < scalars; ++key) made.Insert(key, YrValue(YrKind<int>(), 7));
        ValueMap map = made.DeepCopy();
        const ValueMap before = copy.make(map);
        const auto array = map.begin();
        map.Unshare();
        EXPECT_EQ(map.begin(), array) << "a private array stays in place";

        map.Insert(100, YrValue(YrKind<Data>(), YrBytes("first")));
        ValueMap after = copy.make(map);
        map.Unshare();
        map.Find(100)->Unshare();
        map.Find(100)->AssignData("second");
        ASSERT_TRUE(BytesAt(after, 100));
        EXPECT_EQ(*BytesAt(after, 100), "first");
        map = ValueMap();
        EXPECT_EQ(*BytesAt(after, 100), "first") << "the copy holds bytes of its own";
        EXPECT_EQ(YrContainerPool::GetInstance<char>().Size(), 1u);
      }
      EXPECT_EQ(YrContainerPool::GetInstance<char>().Size(), 0u);
    }
  }
}

// A record lists one run of ascending keys and then another, which the load merges rather than
// sorts; other orders are sorted. Either way the first entry of a key stays.
TEST_F(SharedMap, LoadKeepsTheFirstEntryOfEachKeyInEveryOrder) {
  const std::vector<std::vector<std::uint32_t>> orders = {
      {},
      {5},
      {1, 2, 3},
      {2, 3, 4, 9, 1},           // Two runs, the second before the first.
      {0, 1, 2, 3, 9, 4, 5, 8},  // Two runs interleaved.
      {1, 4, 7, 4, 8},           // A key of the first run again in the second.
      {3, 5, 3},                 // The second run ends on a key of the first.
      {2, 6, 1, 2, 7},           // ... begins below and meets one.
      {4, 4, 4},                 // Runs of one entry.
      {9, 8, 7, 6},              // Descending.
      {1, 3, 2, 4, 0, 5},        // Three runs.
  };
  for (const auto& keys : orders) {
    std::vector<YrSharedMap<std::uint32_t, int>::Entry> entries;
    std::map<std::uint32_t, int> model;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      entries.push_back({keys[i], static_cast<int>(i)});
      model.emplace(keys[i], static_cast<int>(i));
    }
    const auto map = YrSharedMap<std::uint32_t, int>::Load(std::move(entries));
    const std::vector<std::pair<std::uint32_t, int>> expected(model.begin(), model.end());
    std::vector<std::pair<std::uint32_t, int>> loaded;
    for (const auto& entry : map) loaded.emplace_back(entry.key, entry.value);
    EXPECT_EQ(loaded, expected) << ::testing::PrintToString(keys);
  }
}

}  // namespace
}  // namespace TALVOR::KIVAN::DB::detail
