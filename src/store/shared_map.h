// The ordered map behind field stores and group-id maps: its values in a single allocation, which
// copies of the map share, and their keys beside them unless the keys run densely. An empty map is
// a null pointer.

#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "util/slab_heap.h"
#include "util/unaligned.h"

namespace TALVOR::KIVAN::DB::detail {

// Picks the constructors that make a snapshot: a holder of maps, made sharing every array of its
// source, as a copy of a map does.
struct YrSnapshotTag {};
inline constexpr YrSnapshotTag kSnapshot{};

// A change made through Find or the iterators reaches every map that shares the array; call
// Unshare first to keep it private. Insert and Unshare move the values.
//
// The keys of a field store run densely from the first field id nearly always, so an array whose
// keys do keeps none: a value sits at its key's distance from the first key, which the header
// holds. An array with a gap between its keys keeps them in a second array after the values.
//
// Value is trivially copyable, or has a Share() that copies it without the heap data behind it
// (and may have an AddSharer(), after which a copy of its bytes shares as well, and a
// TakeOwnBytes(), after which such a copy is a deep one; a value with either tells by
// HoldsHeapData() whether it has heap data for them to act on, and is trivially destroyed when it
// has none).
template <typename Key, typename Value>
class YrSharedMap {
  static_assert(std::is_unsigned_v<Key>, "a key's distance from the first must be its position");

 public:
  using StoredKey = std::conditional_t<alignof(Value) == 1, YrUnaligned<Key>, Key>;
  // An entry as Load takes it: a key and its value, packed when the value has alignment one.
  struct Entry {
    StoredKey key;
    Value value;
  };

  // Walks the map by ascending key; an entry reads as a key and a reference to its value.
  template <bool kConst>
  class Iterator {
   public:
    using MappedValue = std::conditional_t<kConst, const Value, Value>;
    struct Reference {
      Key key;
      MappedValue& value;
    };
    struct Arrow {
      Reference reference;
      const Reference* operator->() const { return &reference; }
    };
    using iterator_category = std::forward_iterator_tag;
    using value_type = Reference;
    using difference_type = std::ptrdiff_t;
    using pointer = Arrow;
    using reference = Reference;

    Iterator() = default;
    template <bool kOther, typename = std::enable_if_t<kConst && !kOther>>
    Iterator(const Iterator<kOther>& other)  // NOLINT: as a pointer turns into a const one.
        : value_(other.value_), key_(other.key_), dense_key_(other.dense_key_) {}

    Key key() const { return key_ ? Key(*key_) : dense_key_; }
    Reference operator*() const { return {key(), *value_}; }
    Arrow operator->() const { return {**this}; }
    Reference operator[](std::size_t i) const {
      return {key_ ? Key(key_[i]) : static_cast<Key>(dense_key_ + i), value_[i]};
    }
    Iterator& operator++() {
      ++value_;
      ++dense_key_;
      if (key_) ++key_;
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++*this;
      return before;
    }
    template <bool kOther>
    bool operator==(const Iterator<kOther>& other) const {
      return value_ == other.value_;
    }
    template <bool kOther>
    bool operator!=(const Iterator<kOther>& other) const {
      return value_ != other.value_;
    }

    // Where the value lies, for a prefetch.
    const void* address() const { return value_; }

   private:
    friend class YrSharedMap;
    template <bool>
    friend class Iterator;
    using StoredKeyOf = std::conditional_t<kConst, const YrUnaligned<Key>, YrUnaligned<Key>>;
    Iterator(MappedValue* value, StoredKeyOf* key, Key dense_key)
        : value_(value), key_(key), dense_key_(dense_key) {}

    MappedValue* value_ = nullptr;
    StoredKeyOf* key_ = nullptr;  // Null in a dense array.
    Key dense_key_ = 0;
  };
  using iterator = Iterator<false>;
  using const_iterator = Iterator<true>;

  YrSharedMap() = default;
  YrSharedMap(const YrSharedMap& other) noexcept : header_(other.header_) {
    if (header_) ++header_->owners;
  }
  YrSharedMap(YrSharedMap&& other) noexcept : header_(std::exchange(other.header_, nullptr)) {}
  YrSharedMap& operator=(YrSharedMap other) noexcept {
    std::swap(header_, other.header_);
    return *this;
  }
  // An empty map costs no call: a record's read replaces one in each map that it fills.
  ~YrSharedMap() {
    if (header_) DropOwner();
  }

  std::uint32_t size() const { return header_ ? header_->size : 0; }
  iterator begin() { return At<false>(0); }
  iterator end() { return At<false>(size()); }
  const_iterator begin() const { return At<true>(0); }
  const_iterator end() const { return At<true>(size()); }

  const Value* Find(Key key) const {
    if (!header_) return nullptr;
    if (IsDense()) {
      const Key distance = key - header_->base;
      return distance < header_->size ? Values() + distance : nullptr;
    }
    const std::uint32_t at = KeyedLowerBound(key);
    return at != header_->size && Keys()[at] == key ? Values() + at : nullptr;
  }
  Value* Find(Key key) { return const_cast<Value*>(std::as_const(*this).Find(key)); }

  // Whether the map holds every key from `low` to `high`, which is not below it.
  bool HoldsEvery(Key low, Key high) const {
    if (!header_) return false;
    const std::uint32_t count = header_->size;
    if (IsDense()) {
      return static_cast<Key>(low - header_->base) < count &&
             static_cast<Key>(high - header_->base) < count;
    }
    const std::uint32_t at = KeyedLowerBound(low);
    const Key span = high - low;
    return at != count && Keys()[at] == low && span < count - at && Keys()[at + span] == high;
  }

  // Adds the key to this map alone. A key that is present keeps its value.
  void Insert(Key key, Value value) {
    if (!Find(key)) InsertAbsent(key, std::move(value));
  }

  // Calls visit(key, value) for each entry by ascending key until one returns false; whether none
  // did. Cheaper than a walk of iterators, for the walks over every block.
  template <typename Visit>
  bool VisitWhile(Visit visit) const {
    return VisitIn(*this, visit);
  }
  template <typename Visit>
  bool VisitWhile(Visit visit) {
    return VisitIn(*this, visit);
  }

  // A map of the entries in any order, in O(n log n): of entries with equal keys the first stays.
  // For input that nobody vouches for, such as a record read from a file. One or two ascending
  // runs, the usual layout of a record, take O(n).
  static YrSharedMap Load(std::vector<Entry>&& entries) {
    Entry* const at = entries.data();
    return LoadFrom(
        entries.size(), [at](std::size_t i) { return Key(at[i].key); },
        [at](std::size_t i) -> Value& { return at[i].value; });
  }

  class Filler;

  // Gives this map an array of its own. Heap data behind the values stays shared, except for an
  // array of defaults, whose copies share nothing with it.
  void Unshare() {
    if (IsShared()) *this = IsDefaults() ? DeepCopy() : ShareCopy();
  }

  // Marks the array as a type's defaults, which maps of stores that have nothing else in common
  // share: each copies it before any change, even where a change to an array shared with a
  // snapshot is made in place. Copies of it are not marked.
  void MarkDefaults() const {
    if (header_) header_->owners |= kDefaults;
  }
  bool SharesDefaults() const { return IsShared() && IsDefaults(); }

  // A map that shares nothing with this one.
  YrSharedMap DeepCopy() const {
    if constexpr (CopiedAsBytes<Value>::value || std::is_trivially_copyable_v<Value>) {
      return BytesCopy();
    } else {
      return Copy(&CopyValue, kFresh);
    }
  }

 private:
  using KeySlot = YrUnaligned<Key>;  // Kept after the values, at any alignment.

  struct Header {
    std::uint32_t owners;  // With the flags below in its top bits.
    std::uint32_t size;
    // A dense array's first key; a keyed array's room, the number of values before its keys.
    Key base;
  };
  static_assert(sizeof(Header) % alignof(Value) == 0);

  // An array in a slot of the slab heap.
  static constexpr std::uint32_t kInSlab = std::uint32_t{1} << 31;
  // An array that is known to hold no value with heap data behind it, so that a copy shares or
  // owns everything once its bytes are copied, and its values have nothing to release. Only a
  // walk over the values that finds none sets it; an insert in place clears it. Nothing else puts
  // a value into an array that it did not make, and a value never changes its kind.
  static constexpr std::uint32_t kPlain = std::uint32_t{1} << 30;
  // An array whose keys run densely from the header's base, and which keeps none of them.
  static constexpr std::uint32_t kDense = std::uint32_t{1} << 29;
  // See MarkDefaults. No heap data behind the values of such an array is shared with another.
  static constexpr std::uint32_t kDefaults = std::uint32_t{1} << 28;
  static constexpr std::uint32_t kOwnerCount = ~(kInSlab | kPlain | kDense | kDefaults);

  // Where an array comes from. The arrays made whole at once, as a new block's defaults, a record
  // read, a copy, or the private copy that a change set's first write makes of an array that a
  // snapshot shares, are made by the hundred thousand and take slots of the slab heap when they
  // fit; an array that an insert grows comes from the heap.
  enum Source : bool { kChanged, kFresh };

  // Small maps, which are nearly all, fit exactly; large ones grow by doubling.
  static std::size_t CapacityFor(std::size_t size) {
    std::size_t capacity = std::min<std::size_t>(size, 16);
    while (capacity < size) capacity *= 2;
    return capacity;
  }

  // A value with AddSharer is shared by a copy of its bytes once AddSharer has run.
  template <typename V, typename = void>
  struct SharedAsBytes : std::false_type {};
  template <typename V>
  struct SharedAsBytes<V, std::void_t<decltype(std::declval<const V&>().AddSharer())>>
      : std::true_type {};

  // A value with TakeOwnBytes is copied deep by a copy of its bytes once TakeOwnBytes has run.
  template <typename V, typename = void>
  struct CopiedAsBytes : std::false_type {};
  template <typename V>
  struct CopiedAsBytes<V, std::void_t<decltype(std::declval<V&>().TakeOwnBytes())>>
      : std::true_type {};

  // Values that move as a copy of their bytes, after which the old bytes own nothing.
  static constexpr bool kMovedAsBytes =
      SharedAsBytes<Value>::value || std::is_trivially_copyable_v<Value>;

  // Of a map with an array: frees it with its last owner.
  void DropOwner() noexcept {
    if ((--header_->owners & kOwnerCount) != 0) return;
    if (!IsPlain()) std::destroy_n(Values(), header_->size);
    if (header_->owners & kInSlab) {
      YrSlabHeap::FreeSlot(header_);
    } else {
      ::operator delete(header_);
    }
  }

  [[gnu::noinline]] void InsertAbsent(Key key, Value&& value) {
    if (header_ && IsDefaults()) *this = DeepCopy();  // Whose copy then shares nothing with them.
    const std::uint32_t count = size();
    std::uint32_t position = 0;
    if (count != 0) {
      if (IsDense()) {
        if (static_cast<Key>(key - header_->base) < count) return;
        position = key < header_->base ? 0 : count;
      } else {
        position = KeyedLowerBound(key);
        if (position != count && Keys()[position] == key) return;
      }
    }
    const bool dense = RunsDenselyWith(key);
    if (count == 0 || IsShared() || dense != IsDense() || count == CapacityFor(count)) {
      *this = CopyWith(position, key, std::move(value), dense);
    } else {
      InsertInPlace(position, key, std::move(value));
    }
    header_->owners &= ~kPlain;  // The value may hold heap data.
  }

  // One loop for either layout: a visit that the loop holds once stays inline.
  template <typename Self, typename Visit>
  static bool VisitIn(Self& self, Visit& visit) {
    const std::uint32_t count = self.size();
    if (count == 0) return true;
    const auto values = ValuesOf(self);
    const KeySlot* const keys = self.IsDense() ? nullptr : self.Keys();
    const Key first = self.header_->base;
    for (std::uint32_t i = 0; i < count; ++i) {
      if (!visit(keys ? Key(keys[i]) : static_cast<Key>(first + i), values[i])) return false;
    }
    return true;
  }

  template <typename Self>
  static auto ValuesOf(Self& self) {
    return static_cast<std::conditional_t<std::is_const_v<Self>, const Value*, Value*>>(
        self.Values());
  }

  template <bool kConst>
  Iterator<kConst> At(std::uint32_t i) const {
    if (!header_) return {};
    const bool dense = IsDense();
    return {Values() + i, dense ? nullptr : Keys() + i,
            dense ? static_cast<Key>(header_->base + i) : Key{0}};
  }

  Key KeyAt(std::uint32_t i) const {
    return IsDense() ? static_cast<Key>(header_->base + i) : Key(Keys()[i]);
  }

  // Whether the keys, with one more that is absent, run densely.
  bool RunsDenselyWith(Key key) const {
    if (size() == 0) return true;
    const Key low = std::min(KeyAt(0), key), high = std::max(KeyAt(size() - 1), key);
    return high - low == size();
  }

  // The copy that Unshare makes: for values shared by their bytes, one copy of the whole array,
  // which is most of the cost of a change set's first scalar write.
  YrSharedMap ShareCopy() const {
    if constexpr (SharedAsBytes<Value>::value) {
      YrSharedMap copy = BytesOf();
      FinishBytesCopy(copy, [](Value& value) { value.AddSharer(); });
      return copy;
    } else {
      return Copy(&ShareValue, kFresh);
    }
  }

  // DeepCopy for values copied as bytes, and trivially copyable ones: one copy of the whole array,
  // each value then taking heap data of its own. The size counts only the values that own theirs,
  // so a copy that fails half-way releases nothing of this map.
  YrSharedMap BytesCopy() const {
    YrSharedMap copy = BytesOf();
    if constexpr (CopiedAsBytes<Value>::value) {
      FinishBytesCopy(copy, [](Value& value) { value.TakeOwnBytes(); });
    } else if (copy.header_) {
      copy.header_->size = size();
    }
    return copy;
  }

  // A fresh array with this map's keys and its values in its bytes, and a size of 0 until a copy
  // is finished.
  YrSharedMap BytesOf() const {
    if (size() == 0) return {};
    YrSharedMap copy = Allocate(size(), IsDense(), kFresh);
    std::memcpy(static_cast<void*>(copy.Values()), Values(), size() * sizeof(Value));
    copy.TakeKeysOf(*this);
    return copy;
  }

  // Of a copy with this one's layout and at least its room.
  void TakeKeysOf(const YrSharedMap& source) {
    if (IsDense()) {
      header_->base = source.header_->base;
    } else {
      std::memcpy(static_cast<void*>(Keys()), source.Keys(), source.size() * sizeof(KeySlot));
    }
  }

  // Runs act(value) on each value of the copy, unless no value has heap data for it to act on,
  // and then marks both arrays plain. If act throws, the copy's size counts the values before the
  // one that threw, which alone it then holds.
  template <typename Act>
  void FinishBytesCopy(YrSharedMap& copy, Act act) const {
    const std::uint32_t count = size();
    if (count == 0) return;
    Value* const values = copy.Values();
    if (IsPlain() || std::none_of(values, values + count,
                                  [](const Value& value) { return value.HoldsHeapData(); })) {
      MarkPlain();
      copy.MarkPlain();
    } else {
      std::uint32_t done = 0;
      try {
        for (; done < count; ++done) act(values[done]);
      } catch (...) {
        copy.header_->size = done;
        throw;
      }
    }
    copy.header_->size = count;
  }

  static Value CopyValue(const Value& value) { return value; }
  static Value ShareValue(const Value& value) noexcept {
    if constexpr (std::is_trivially_copyable_v<Value>) {
      return value;
    } else {
      static_assert(noexcept(value.Share()));
      return value.Share();
    }
  }
  static_assert(std::is_nothrow_move_constructible_v<Value>);

  // An empty map with room for `room` values, and their keys unless it is dense; null for none.
  static YrSharedMap Allocate(std::size_t room, bool dense, Source source = kChanged) {
    YrSharedMap map;
    if (room == 0) return map;
    const std::size_t capacity = CapacityFor(room);
    const std::size_t bytes = sizeof(Header) + (dense ? capacity * sizeof(Value)
                                                      : capacity * (sizeof(Value) + sizeof(KeySlot)));
    const bool in_slab = source == kFresh && bytes <= YrSlabHeap::kMaxSlot;
    void* memory = in_slab ? YrSlabHeap::Allocate(bytes) : ::operator new(bytes);
    const std::uint32_t flags = (in_slab ? kInSlab : 0) | (dense ? kDense : 0);
    map.header_ = new (memory) Header{1 | flags, 0, dense ? Key{0} : static_cast<Key>(capacity)};
    return map;
  }

  // Builds a map of `count` entries in any order, whose keys key_at(i) gives and whose values
  // value_at(i) gives to be moved from; they stay to be destroyed. Of equal keys the first stays.
  template <typename KeyAt, typename ValueAt>
  static YrSharedMap LoadFrom(std::size_t count, KeyAt key_at, ValueAt value_at) {
    if (count == 0) return {};
    // A record's few entries are ordered without an allocation.
    std::uint32_t few[kFewEntries];
    std::vector<std::uint32_t> many;
    std::uint32_t* order = few;
    if (count > kFewEntries) {
      many.resize(count);
      order = many.data();
    }
    OrderByKey(count, key_at, order);
    const auto repeats = [&](std::size_t i) {
      return i != 0 && key_at(order[i]) == key_at(order[i - 1]);
    };
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count; ++i) kept += repeats(i) ? 0 : 1;
    const Key first = key_at(order[0]);
    const bool dense = std::uint64_t{key_at(order[count - 1]) - first} == kept - 1;

    YrSharedMap map = Allocate(kept, dense, kFresh);
    if (dense) map.header_->base = first;
    Value* const values = map.Values();
    KeySlot* const keys = dense ? nullptr : map.Keys();
    std::uint32_t size = 0;
    for (std::size_t i = 0; i < count; ++i) {
      if (repeats(i)) continue;
      new (values + size) Value(std::move(value_at(order[i])));
      if (keys) keys[size] = key_at(order[i]);
      ++size;  // A move cannot throw, so the size is set once the values are in.
    }
    map.header_->size = size;
    return map;
  }

  static constexpr std::size_t kFewEntries = 32;

  // Fills order[0, count) with the positions of the entries by ascending key, equal keys by
  // position: one ascending run as it is, two by a merge, more by a sort.
  template <typename KeyAt>
  static void OrderByKey(std::size_t count, KeyAt key_at, std::uint32_t* order) {
    const auto run_end = [&](std::size_t start) {
      std::size_t end = start + 1;
      while (end < count && key_at(end - 1) < key_at(end)) ++end;
      return std::min(end, count);
    };
    const std::size_t middle = run_end(0);
    if (middle != count && run_end(middle) == count) {
      std::size_t first = 0, second = middle;
      for (std::uint32_t* slot = order; slot != order + count; ++slot) {
        const bool from_first =
            second == count || (first != middle && !(key_at(second) < key_at(first)));
        *slot = static_cast<std::uint32_t>(from_first ? first++ : second++);
      }
      return;
    }
    for (std::uint32_t i = 0; i < count; ++i) order[i] = i;
    if (middle == count) return;
    std::sort(order, order + count, [&](std::uint32_t a, std::uint32_t b) {
      return key_at(a) < key_at(b) || (key_at(a) == key_at(b) && a < b);
    });
  }

  // A copy in this map's layout, each value made by copy_value.
  template <typename CopyValueBy>
  YrSharedMap Copy(CopyValueBy copy_value, Source source) const {
    if (size() == 0) return {};
    YrSharedMap copy = Allocate(size(), IsDense(), source);
    copy.TakeKeysOf(*this);
    Value* const values = copy.Values();
    for (const Value& value : ValueRange()) {
      new (values + copy.header_->size) Value(copy_value(value));
      ++copy.header_->size;
    }
    return copy;
  }

  // A new array of this map's values, shared, with `value` of `key` at `position` among them.
  YrSharedMap CopyWith(std::uint32_t position, Key key, Value&& value, bool dense) const {
    const std::uint32_t count = size();
    YrSharedMap copy = Allocate(count + 1, dense);
    Value* const to = copy.Values();
    for (std::uint32_t i = 0; i < count; ++i) {
      new (to + i + (i < position ? 0 : 1)) Value(ShareValue(Values()[i]));
    }
    new (to + position) Value(std::move(value));
    if (dense) {
      copy.header_->base = position == 0 ? key : KeyAt(0);
    } else {
      KeySlot* const keys = copy.Keys();
      for (std::uint32_t i = 0; i < count; ++i) keys[i + (i < position ? 0 : 1)] = KeyAt(i);
      keys[position] = key;
    }
    copy.header_->size = count + 1;
    return copy;
  }

  // Of a private array with room for one more, whose layout stays.
  void InsertInPlace(std::uint32_t position, Key key, Value&& value) {
    Value* const values = Values();
    for (std::uint32_t slot = header_->size; slot != position; --slot) {
      new (values + slot) Value(std::move(values[slot - 1]));
      values[slot - 1].~Value();
    }
    new (values + position) Value(std::move(value));
    if (IsDense()) {
      if (position == 0) header_->base = key;
    } else {
      KeySlot* const keys = Keys();
      std::memmove(static_cast<void*>(keys + position + 1), keys + position,
                   (header_->size - position) * sizeof(KeySlot));
      keys[position] = key;
    }
    ++header_->size;
  }

  struct ValueSpan {
    Value* first;
    Value* last;
    Value* begin() const { return first; }
    Value* end() const { return last; }
  };
  ValueSpan ValueRange() const { return {Values(), Values() + size()}; }

  bool IsShared() const { return header_ && (header_->owners & kOwnerCount) > 1; }
  bool IsPlain() const { return header_->owners & kPlain; }
  bool IsDense() const { return header_->owners & kDense; }
  bool IsDefaults() const { return header_->owners & kDefaults; }
  // Of the array, whichever maps share it. Only for a walk's finding: see kPlain.
  void MarkPlain() const { header_->owners |= kPlain; }
  Value* Values() const { return header_ ? reinterpret_cast<Value*>(header_ + 1) : nullptr; }
  // Of a keyed array.
  KeySlot* Keys() const { return reinterpret_cast<KeySlot*>(Values() + header_->base); }

  // Of a keyed array. A key past the last, as an appended entry's, is answered without the
  // search.
  std::uint32_t KeyedLowerBound(Key key) const {
    const KeySlot* const keys = Keys();
    const std::uint32_t count = header_->size;
    if (count == 0 || Key(keys[count - 1]) < key) return count;
    return static_cast<std::uint32_t>(
        std::partition_point(keys, keys + count, [key](const KeySlot& k) { return Key(k) < key; }) -
        keys);
  }

  Header* header_ = nullptr;  // The values follow it, and a keyed array's keys follow them.
};

// Fills a fresh map one entry at a time, as a record read from a file delivers them: before the
// entries arrive it takes room for no more than a few, whatever their count claims, and grows as
// they come. Entries that arrive by ascending key, one after the other, fill a dense array; the
// first that does not turns it into a keyed one. There one that arrives by ascending key goes to
// the end; a few that do not are slid into their places, within a number of moves that grows with
// the entries; past that, Finish orders them as Load does. Of entries with equal keys the first
// stays.
template <typename Key, typename Value>
class YrSharedMap<Key, Value>::Filler {
 public:
  explicit Filler(std::uint32_t count) {
    const std::uint32_t room = std::min(count, kTrustedRoom);
    Take(Allocate(room, true, kFresh), room, 0);
  }
  Filler(const Filler&) = delete;
  Filler& operator=(const Filler&) = delete;
  ~Filler() { SetSize(); }  // So that the map destroys what came.

  // The value is made of `args` where it stays: inline for an entry that follows the last one's
  // key within the room at hand, as nearly all do.
  template <typename... Args>
  void Add(Key key, Args&&... args) {
    if (next_ < fast_end_ && (Follows(key) || next_ == values_)) {
      new (next_++) Value(std::forward<Args>(args)...);
      expected_ = Wide{key} + 1;
      return;
    }
    Value value(std::forward<Args>(args)...);
    AddRarely(key, value);
  }

  YrSharedMap Finish() && {
    if (!dense_ && ordered_ && KeysRunDensely()) {
      expected_ = Wide{keys_[Count() - 1]} + 1;
      MoveTo(Count(), true);
    }
    SetSize();
    if (dense_ || ordered_) return std::move(map_);
    Value* const values = values_;
    const KeySlot* const keys = keys_;
    return LoadFrom(
        Count(), [keys](std::size_t i) { return Key(keys[i]); },
        [values](std::size_t i) -> Value& { return values[i]; });
  }

 private:
  static constexpr std::uint32_t kTrustedRoom = 16;
  // Wider than a key where it can be, so that the key after the last one never wraps round to 0.
  using Wide = std::conditional_t<(sizeof(Key) < sizeof(std::uint64_t)), std::uint64_t, Key>;

  // Whether the key follows the last one of a dense array.
  bool Follows(Key key) const {
    if constexpr (sizeof(Wide) > sizeof(Key)) {
      return key == expected_;
    } else {
      return key == expected_ && key != 0;
    }
  }

  std::uint32_t Count() const { return static_cast<std::uint32_t>(next_ - values_); }

  void SetSize() {
    if (!map_.header_) return;
    map_.header_->size = Count();
    if (dense_) map_.header_->base = static_cast<Key>(expected_ - Count());
  }

  // The array holds `count` values so far.
  void Take(YrSharedMap array, std::size_t room, std::uint32_t count) {
    map_ = std::move(array);
    values_ = map_.Values();
    next_ = values_ + count;
    keys_ = map_.header_ && !dense_ ? map_.Keys() : nullptr;
    room_ = map_.header_ ? static_cast<std::uint32_t>(CapacityFor(room)) : 0;
    OpenFastRoom();
  }

  // Entries that follow the last one's key go in inline while a dense array has room.
  void OpenFastRoom() { fast_end_ = dense_ ? values_ + room_ : values_; }

  [[gnu::noinline]] void AddRarely(Key key, Value& value) {
    AddAnyway(key, value);
    OpenFastRoom();
  }

  void AddAnyway(Key key, Value& value) {
    if (dense_) {
      // A record lists its byte data last, so a key just below the first, as the name's among the
      // system fields, slides in at the front, within the moves that sliding in may cost.
      const std::uint32_t count = Count();
      const Key first = static_cast<Key>(expected_ - count);
      const bool follows = count == 0 || Follows(key);
      const bool precedes =
          !follows && first != 0 && key == first - 1 && slides_ + count <= 2 * kTrustedRoom + count;
      if (follows || precedes) {
        if (count == room_) Grow();
        if (follows) {
          new (next_++) Value(std::move(value));
          expected_ = Wide{key} + 1;
        } else {
          slides_ += count;
          SlideValues(0);
          new (values_) Value(std::move(value));
          ++next_;
        }
        return;
      }
      TurnKeyed();
    }
    if (Count() == room_) Grow();
    if (ordered_ && (Count() == 0 || Key(keys_[Count() - 1]) < key)) return Append(key, value);
    if (ordered_) {
      const KeySlot* const at = std::partition_point(
          keys_, keys_ + Count(), [key](const KeySlot& k) { return Key(k) < key; });
      if (*at == key) return;  // An earlier one of the key stays.
      const auto position = static_cast<std::uint32_t>(at - keys_);
      const std::size_t moves = Count() - position;
      if (slides_ + moves <= 2 * kTrustedRoom + Count()) {
        slides_ += moves;
        return SlideIn(position, key, value);
      }
      ordered_ = false;
    }
    Append(key, value);
  }

  // Of a keyed array whose keys ascend.
  bool KeysRunDensely() const {
    return Count() != 0 && Key(keys_[Count() - 1]) - Key(keys_[0]) == Count() - 1;
  }

  void Grow() {
    const std::size_t room = std::max<std::size_t>(Count() + 1, 2 * std::size_t{Count()});
    MoveTo(room, dense_);
  }

  // The dense array's keys, written out in a keyed array of the same room.
  void TurnKeyed() {
    const Key first = static_cast<Key>(expected_ - Count());
    MoveTo(room_, false);
    for (std::uint32_t i = 0; i < Count(); ++i) keys_[i] = static_cast<Key>(first + i);
  }

  // A move cannot throw, so the values move over before the size is set. Values that move as
  // bytes leave the old array with none to destroy.
  void MoveTo(std::size_t room, bool dense) {
    const std::uint32_t count = Count();
    YrSharedMap moved = Allocate(room, dense, kFresh);
    if (count != 0) {
      if constexpr (kMovedAsBytes) {
        std::memcpy(static_cast<void*>(moved.Values()), values_, count * sizeof(Value));
      } else {
        std::uninitialized_move_n(values_, count, moved.Values());
        map_.header_->size = count;
      }
      if (!dense && keys_) {
        std::memcpy(static_cast<void*>(moved.Keys()), keys_, count * sizeof(KeySlot));
      }
    }
    dense_ = dense;
    Take(std::move(moved), room, count);
  }

  void Append(Key key, Value& value) {
    keys_[Count()] = key;
    new (next_++) Value(std::move(value));
  }

  // Values that move as bytes, as in MoveTo, slide over in one move of their bytes; the slot at
  // `position` then holds a stale copy, which the new value overwrites.
  void SlideIn(std::uint32_t position, Key key, Value& value) {
    SlideValues(position);
    new (values_ + position) Value(std::move(value));
    std::memmove(static_cast<void*>(keys_ + position + 1), keys_ + position,
                 (Count() - position) * sizeof(KeySlot));
    keys_[position] = key;
    ++next_;
  }

  // Moves the values from `position` on one slot up, into the room at hand.
  void SlideValues(std::uint32_t position) {
    if constexpr (kMovedAsBytes) {
      std::memmove(static_cast<void*>(values_ + position + 1), values_ + position,
                   (Count() - position) * sizeof(Value));
    } else {
      for (std::uint32_t slot = Count(); slot != position; --slot) {
        new (values_ + slot) Value(std::move(values_[slot - 1]));
        values_[slot - 1].~Value();
      }
    }
  }

  YrSharedMap map_;  // Its size, and a dense one's first key, are set when the filler is done.
  Value* values_ = nullptr;  // Of map_'s array.
  KeySlot* keys_ = nullptr;  // Of a keyed array.
  Value* next_ = nullptr;
  Value* fast_end_ = nullptr;  // Past the room for inline entries; values_ when there is none.
  std::uint32_t room_ = 0;     // Of map_'s array, at least CapacityFor(its size) as Insert needs.
  // A dense array's last key and one; before the first, a key that none equals where it can be.
  Wide expected_ = static_cast<Wide>(-1);
  std::size_t slides_ = 0;  // Entries moved to slide others in.
  bool dense_ = true;
  bool ordered_ = true;
};

}  // namespace TALVOR::KIVAN::DB::detail
