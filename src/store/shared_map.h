// The ordered map behind field stores and group-id maps: a sorted array in a single allocation,
// which copies of the map share. An empty map is a null pointer.

#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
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
// Unshare first to keep it private. Insert and Unshare move the entries.
//
// Value is trivially copyable, or has a Share() that copies it without the heap data behind it
// (and may have an AddSharer(), after which a copy of its bytes shares as well, and a
// TakeOwnBytes(), after which such a copy is a deep one; a value with either tells by
// HoldsHeapData() whether it has heap data for them to act on, and is trivially destroyed when it
// has none).
template <typename Key, typename Value>
class YrSharedMap {
 public:
  // Beside a value of alignment one, the key is kept in its bytes too, so that an entry has no
  // padding: a field id and a value or group fill thirteen bytes. Its key reads as a Key.
  using StoredKey = std::conditional_t<alignof(Value) == 1, YrUnaligned<Key>, Key>;
  struct Entry {
    StoredKey key;
    Value value;
  };

  YrSharedMap() = default;
  YrSharedMap(const YrSharedMap& other) noexcept : header_(other.header_) {
    if (header_) ++header_->owners;
  }
  YrSharedMap(YrSharedMap&& other) noexcept : header_(std::exchange(other.header_, nullptr)) {}
  YrSharedMap& operator=(YrSharedMap other) noexcept {
    std::swap(header_, other.header_);
    return *this;
  }
  ~YrSharedMap() {
    if (!header_ || (--header_->owners & kOwnerCount) != 0) return;
    if (!IsPlain()) {
      for (Entry& entry : *this) entry.~Entry();
    }
    if (header_->owners & kInSlab) {
      YrSlabHeap::FreeSlot(header_);
    } else {
      ::operator delete(header_);
    }
  }

  std::uint32_t size() const { return header_ ? header_->size : 0; }
  Entry* begin() { return Entries(); }
  Entry* end() { return Entries() + size(); }
  const Entry* begin() const { return Entries(); }
  const Entry* end() const { return Entries() + size(); }

  const Value* Find(Key key) const {
    if (const Entry* at = AtOwnPosition(key)) return &at->value;
    const Entry* entry = Search(key);
    return entry != end() && entry->key == key ? &entry->value : nullptr;
  }
  Value* Find(Key key) { return const_cast<Value*>(std::as_const(*this).Find(key)); }

  // Adds the key to this map alone. A key that is present keeps its value.
  void Insert(Key key, Value value) {
    const Entry* next = LowerBound(key);
    if (next != end() && next->key == key) return;
    const auto position = next - begin();
    if (IsShared() || size() == CapacityFor(size())) {
      *this = Copy(size() + 1, SharesDefaults() ? &CopyValue : &ShareValue);
    }
    Entry* slot = end();
    for (; slot != begin() + position; --slot) {
      new (slot) Entry(std::move(slot[-1]));
      slot[-1].~Entry();
    }
    new (slot) Entry{key, std::move(value)};
    ++header_->size;
    header_->owners &= ~kPlain;  // The value may hold heap data.
  }

  // A map of the entries in any order, in O(n log n): of entries with equal keys the first stays.
  // For input that nobody vouches for, such as a record read from a file. One or two ascending
  // runs, the usual layout of a record, take O(n).
  static YrSharedMap Load(std::vector<Entry>&& entries) {
    return LoadFrom({entries.data(), entries.size()});
  }

  // Fills a fresh map one entry at a time, as a record read from a file delivers them: before the
  // entries arrive it takes room for no more than a few, whatever their count claims, and grows as
  // they come. One that arrives by ascending key goes to the end; a few that do not are slid into
  // their places, within a number of moves that grows with the entries; past that, Finish orders
  // them as Load does. Of entries with equal keys the first stays.
  class Filler {
   public:
    explicit Filler(std::uint32_t count) {
      const std::uint32_t room = std::min(count, kTrustedRoom);
      TakeArray(Allocate(room, kFresh), room);
    }
    Filler(const Filler&) = delete;
    Filler& operator=(const Filler&) = delete;
    ~Filler() { SetSize(); }  // So that the map destroys what came.

    // The value is made of `args` where it stays: inline for an entry that goes to the end of the
    // room at hand, as nearly all do.
    template <typename... Args>
    void Add(Key key, Args&&... args) {
      if (next_ != room_end_ && (next_ == first_ || next_[-1].key < key || !ordered_)) {
        new (next_) Entry{key, Value(std::forward<Args>(args)...)};
        ++next_;
        return;
      }
      Value value(std::forward<Args>(args)...);
      AddRarely(key, value);
    }

    YrSharedMap Finish() && {
      SetSize();
      if (ordered_) return std::move(map_);
      return LoadFrom({first_, Size()});
    }

   private:
    static constexpr std::uint32_t kTrustedRoom = 16;

    std::size_t Size() const { return static_cast<std::size_t>(next_ - first_); }
    void SetSize() {
      if (map_.header_) map_.header_->size = static_cast<std::uint32_t>(Size());
    }
    void TakeArray(YrSharedMap array, std::size_t room) {
      map_ = std::move(array);
      first_ = map_.Entries();
      next_ = first_ + map_.size();
      room_end_ = map_.header_ ? map_.Entries() + CapacityFor(room) : nullptr;
    }

    [[gnu::noinline]] void AddRarely(Key key, Value& value) {
      if (next_ == room_end_) Grow();
      Entry* const first = first_;
      if (ordered_ && (next_ == first || next_[-1].key < key)) {
        new (next_++) Entry{key, std::move(value)};
        return;
      }
      if (ordered_) {
        Entry* const at =
            std::partition_point(first, next_, [key](const Entry& e) { return e.key < key; });
        if (at->key == key) return;  // An earlier one of the key stays.
        const auto moves = static_cast<std::size_t>(next_ - at);
        if (slides_ + moves <= 2 * kTrustedRoom + Size()) {
          slides_ += moves;
          return SlideIn(at, key, value);
        }
        ordered_ = false;
      }
      new (next_++) Entry{key, std::move(value)};
    }

    // A move cannot throw, so the entries move over before the size is set. Values that share by
    // a copy of their bytes move as bytes, and then the old array has no entries left to destroy.
    void Grow() {
      const std::size_t size = Size();
      const std::size_t room = std::max<std::size_t>(size + 1, 2 * size);
      YrSharedMap grown = Allocate(room, kFresh);
      if constexpr (SharedAsBytes<Value>::value || std::is_trivially_copyable_v<Value>) {
        if (size != 0) {
          std::memcpy(static_cast<void*>(grown.Entries()), map_.Entries(), size * sizeof(Entry));
        }
        next_ = map_.Entries();
      } else {
        Entry* slot = grown.Entries();
        for (Entry* entry = map_.Entries(); entry != next_; ++entry) {
          new (slot++) Entry(std::move(*entry));
        }
      }
      grown.header_->size = static_cast<std::uint32_t>(size);
      SetSize();
      TakeArray(std::move(grown), room);
    }

    // Values that move as bytes, as in Grow, slide over in one move of the entries' bytes; the
    // entry at `at` then holds a stale copy, which the new one overwrites.
    void SlideIn(Entry* at, Key key, Value& value) {
      if constexpr (SharedAsBytes<Value>::value || std::is_trivially_copyable_v<Value>) {
        std::memmove(static_cast<void*>(at + 1), at,
                     static_cast<std::size_t>(next_ - at) * sizeof(Entry));
      } else {
        for (Entry* slot = next_; slot != at; --slot) {
          new (slot) Entry(std::move(slot[-1]));
          slot[-1].~Entry();
        }
      }
      new (at) Entry{key, std::move(value)};
      ++next_;
    }

    YrSharedMap map_;  // Its size is set when the filler is done.
    Entry* first_ = nullptr;  // Of map_'s array.
    Entry* next_ = nullptr;
    Entry* room_end_ = nullptr;  // Of map_'s array, at least CapacityFor(its size) as Insert needs.
    std::size_t slides_ = 0;     // Entries moved to slide others in.
    bool ordered_ = true;
  };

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
      return Copy(size(), &CopyValue, kFresh);
    }
  }

 private:
  struct Header {
    std::uint32_t owners;  // With the flags below in its top bits.
    std::uint32_t size;
  };
  // An array in a slot of the slab heap.
  static constexpr std::uint32_t kInSlab = std::uint32_t{1} << 31;
  // An array that is known to hold no value with heap data behind it, so that a copy shares or
  // owns everything once its bytes are copied, and its entries have nothing to release. Only a
  // walk over the values that finds none sets it; an insert in place clears it. Nothing else puts
  // a value into an array that it did not make, and a value never changes its kind.
  static constexpr std::uint32_t kPlain = std::uint32_t{1} << 30;
  // See MarkDefaults. No heap data behind the values of such an array is shared with another.
  static constexpr std::uint32_t kDefaults = std::uint32_t{1} << 29;
  static constexpr std::uint32_t kOwnerCount = ~(kInSlab | kPlain | kDefaults);

  // Where an array comes from. The arrays made whole at once, as a new block's defaults, a record
  // read, a copy, or the private copy that a change set's first write makes of an array that a
  // snapshot shares, are made by the hundred thousand and take slots of the slab heap when they
  // fit; an array that an insert grows comes from the heap.
  enum Source : bool { kChanged, kFresh };
  static_assert(sizeof(Header) % alignof(Entry) == 0);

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

  // The copy that Unshare makes: for values shared by their bytes, one copy of the whole array,
  // which is most of the cost of a change set's first scalar write.
  YrSharedMap ShareCopy() const {
    if constexpr (SharedAsBytes<Value>::value) {
      YrSharedMap copy = BytesOf();
      FinishBytesCopy(copy, [](Value& value) { value.AddSharer(); });
      return copy;
    } else {
      return Copy(size(), &ShareValue, kFresh);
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

  // A fresh array with this map's entries in its bytes, and a size of 0 until a copy is finished.
  YrSharedMap BytesOf() const {
    YrSharedMap copy = Allocate(size(), kFresh);
    if (size() != 0) {
      std::memcpy(static_cast<void*>(copy.Entries()), Entries(), size() * sizeof(Entry));
    }
    return copy;
  }

  // Runs act(value) on each value of the copy, unless no value has heap data for it to act on,
  // and then marks both arrays plain. If act throws, the copy's size counts the entries before the
  // one that threw, which alone it then holds.
  template <typename Act>
  void FinishBytesCopy(YrSharedMap& copy, Act act) const {
    const std::uint32_t count = size();
    if (count == 0) return;
    Entry* const entries = copy.Entries();
    if (IsPlain() || std::none_of(entries, entries + count, [](const Entry& entry) {
          return entry.value.HoldsHeapData();
        })) {
      MarkPlain();
      copy.MarkPlain();
    } else {
      std::uint32_t done = 0;
      try {
        for (; done < count; ++done) act(entries[done].value);
      } catch (...) {
        copy.header_->size = done;
        throw;
      }
    }
    copy.header_->size = count;
  }

  static Value CopyValue(const Value& value) { return value; }
  static Value ShareValue(const Value& value) {
    if constexpr (std::is_trivially_copyable_v<Value>) {
      return value;
    } else {
      return value.Share();
    }
  }

  // An empty map with room for `room` entries; null for none.
  static YrSharedMap Allocate(std::size_t room, Source source = kChanged) {
    YrSharedMap map;
    if (room == 0) return map;
    const std::size_t bytes = sizeof(Header) + CapacityFor(room) * sizeof(Entry);
    const bool in_slab = source == kFresh && bytes <= YrSlabHeap::kMaxSlot;
    void* memory = in_slab ? YrSlabHeap::Allocate(bytes) : ::operator new(bytes);
    map.header_ = new (memory) Header{in_slab ? 1 | kInSlab : 1, 0};
    return map;
  }

  // Entries that lie one after the other.
  struct Span {
    Entry* first;
    std::size_t count;
    std::size_t size() const { return count; }
    Entry* data() const { return first; }
    Entry& operator[](std::size_t i) const { return first[i]; }
    Entry* begin() const { return first; }
    Entry* end() const { return first + count; }
  };

  // Moves the entries, which stay to be destroyed, into a map as Load does.
  static YrSharedMap LoadFrom(Span entries) {
    const std::size_t middle = AscendingRunEnd(entries, 0);
    if (middle == entries.size()) return MoveIn(entries);
    if (AscendingRunEnd(entries, middle) == entries.size()) return Merge(entries, middle);
    // A record's few entries are ordered without an allocation.
    std::uint32_t few[kFewEntries];
    std::vector<std::uint32_t> many;
    std::uint32_t* order = few;
    if (entries.size() > kFewEntries) {
      many.resize(entries.size());
      order = many.data();
    }
    SortKeyOrder(entries, order);
    YrSharedMap map = Allocate(entries.size(), kFresh);
    for (std::uint32_t i = 0; i < entries.size(); ++i) {
      Entry& entry = entries[order[i]];
      if (map.size() != 0 && map.end()[-1].key == entry.key) continue;
      new (map.end()) Entry(std::move(entry));
      ++map.header_->size;
    }
    return map;
  }

  // The end of the run of strictly ascending keys that starts at `start`.
  static std::size_t AscendingRunEnd(Span entries, std::size_t start) {
    std::size_t end = start + 1;
    while (end < entries.size() && entries[end - 1].key < entries[end].key) ++end;
    return std::min(end, entries.size());
  }

  // Merges the strictly ascending runs [0, middle) and [middle, end): of a key in both, the
  // first run's entry stays.
  static YrSharedMap Merge(Span entries, std::size_t middle) {
    YrSharedMap map = Allocate(entries.size(), kFresh);
    Entry* slot = map.begin();
    Entry *first = entries.data(), *second = first + middle;
    Entry *const first_end = second, *const second_end = entries.data() + entries.size();
    while (first != first_end || second != second_end) {
      Entry* next;
      if (second == second_end || (first != first_end && !(second->key < first->key))) {
        next = first++;
        if (second != second_end && second->key == next->key) ++second;
      } else {
        next = second++;
      }
      new (slot++) Entry(std::move(*next));  // As in MoveIn, the size follows.
    }
    map.header_->size = static_cast<std::uint32_t>(slot - map.begin());
    return map;
  }

  // A move cannot throw, so the size is set once the entries are in.
  static YrSharedMap MoveIn(Span entries) {
    static_assert(std::is_nothrow_move_constructible_v<Entry>);
    YrSharedMap map = Allocate(entries.size(), kFresh);
    Entry* slot = map.begin();
    for (Entry& entry : entries) new (slot++) Entry(std::move(entry));
    if (map.header_) map.header_->size = static_cast<std::uint32_t>(slot - map.begin());
    return map;
  }

  static constexpr std::size_t kFewEntries = 32;

  // Fills order[0, size) with the positions of the entries by ascending key, equal keys by
  // position.
  static void SortKeyOrder(Span entries, std::uint32_t* order) {
    const auto count = static_cast<std::uint32_t>(entries.size());
    for (std::uint32_t i = 0; i < count; ++i) order[i] = i;
    const auto before = [&](std::uint32_t a, std::uint32_t b) {
      return entries[a].key < entries[b].key || (entries[a].key == entries[b].key && a < b);
    };
    std::sort(order, order + count, before);
  }

  template <typename CopyValue>
  YrSharedMap Copy(std::size_t room, CopyValue copy_value, Source source = kChanged) const {
    YrSharedMap copy = Allocate(room, source);
    if (room == 0) return copy;
    Entry* slot = copy.begin();
    for (const Entry& entry : *this) {
      new (slot++) Entry{entry.key, copy_value(entry.value)};
      ++copy.header_->size;
    }
    return copy;
  }

  bool IsShared() const { return header_ && (header_->owners & kOwnerCount) > 1; }
  bool IsPlain() const { return header_->owners & kPlain; }
  bool IsDefaults() const { return header_->owners & kDefaults; }
  // Of the array, whichever maps share it. Only for a walk's finding: see kPlain.
  void MarkPlain() const { header_->owners |= kPlain; }
  Entry* Entries() const { return header_ ? reinterpret_cast<Entry*>(header_ + 1) : nullptr; }

  // Field ids mostly run densely from the first (0 for a type's fields, 1 for the system fields),
  // so that an entry often sits at its key's distance from the first key; with the keys ascending
  // and unique, that entry is the one of the key, and no search is needed. A key below the first
  // wraps round to a distance beyond the size.
  const Entry* AtOwnPosition(Key key) const {
    if constexpr (std::is_unsigned_v<Key>) {
      if (size() == 0) return nullptr;
      const Key distance = key - Entries()[0].key;
      if (distance < size() && Entries()[distance].key == key) return Entries() + distance;
    }
    return nullptr;
  }

  const Entry* LowerBound(Key key) const {
    if (const Entry* at = AtOwnPosition(key)) return at;
    return Search(key);
  }

  // A key past the last, as an absent system field's or an appended entry's, is answered without
  // the search, whose steps over thirteen-byte entries cost a few instructions more than a shift.
  const Entry* Search(Key key) const {
    if (size() == 0 || end()[-1].key < key) return end();
    return std::partition_point(begin(), end(), [key](const Entry& e) { return e.key < key; });
  }

  Header* header_ = nullptr;  // The entries follow it.
};

}  // namespace TALVOR::KIVAN::DB::detail
