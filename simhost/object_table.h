// The objects of a part by their index. Handles point into the objects, so an object keeps its
// address until the part goes: objects lie in chunks that never move, with no allocator header nor
// map node per object. While the indices come one after the other, as a part makes them, an
// object's place tells its index; otherwise a directory finds each at once.

#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace simhost {

// Object has an `int index`, which the table sets. An index that is filed stays filed. While every
// index has come in order from 1, the object of index i is the i-th filed. The first that does not,
// or KeepDirectory, starts the directory; from then on, indices from 1 on that come one after the
// other, or below the end given to KeepDirectory, go into the directory, and any other into a map.
template <typename Object>
class ObjectTable {
 public:
  ObjectTable() = default;
  ObjectTable(const ObjectTable&) = delete;
  ObjectTable& operator=(const ObjectTable&) = delete;
  ~ObjectTable() {
    ForEach([](Object& object) { object.~Object(); });
  }

  // The object filed under the index, live or not, or null. Inline, as nearly every call of the
  // host looks an object up.
  Object* Find(int index) const {
    const auto slot = static_cast<std::size_t>(index);
    if (slot - 1 < in_order_) return At(slot - 1);  // Index 0 and below wrap round beyond.
    if (index > 0 && slot < directory_.size()) return directory_[slot];
    return far_.empty() ? nullptr : FindFar(index);
  }

  // Files an object made of `args` under the index, unless that is taken: then the one filed stays
  // and the result says false. Throws std::bad_alloc with the table as it was.
  template <typename... Args>
  std::pair<Object*, bool> Add(int index, Args&&... args) {
    static_assert(std::is_nothrow_constructible_v<Object, Args...>,
                  "nothing throws once room is made");
    if (Object* filed = Find(index)) return {filed, false};
    if (InOrder() && !(index > 0 && static_cast<std::size_t>(index) == size_ + 1)) StartDirectory();
    Object* added = NextPlace();
    const bool listed = !InOrder() && InDirectoryReach(index);
    if (listed) MakeRoomInDirectory(index);
    if (!InOrder() && !listed) far_.emplace(index, added);
    new (added) Object(std::forward<Args>(args)...);
    added->index = index;
    ++size_;
    if (InOrder()) ++in_order_;
    if (listed) List(index, added);
    return {added, true};
  }

  // The directory takes every index below `end`: for a table still empty, whose indices will come
  // with few gaps.
  void KeepDirectory(int end) {
    if (size_ == 0 && end > 0) directory_.assign(static_cast<std::size_t>(end), nullptr);
  }
  // Whether every index below `end` is found at once, in the order of filing or the directory.
  bool Covers(int end) const {
    const std::size_t reach = InOrder() ? size_ + 1 : directory_.size();
    return end >= 0 && reach >= static_cast<std::size_t>(end);
  }

  // Room for `count` objects more, so that filing them asks the heap for nothing but their chunks.
  void Reserve(std::size_t count) { chunks_.reserve((size_ + count + kChunk - 1) / kChunk); }

  std::size_t size() const { return size_; }

  // Calls visit(object) for each object, in the order of filing.
  template <typename Visit>
  void ForEach(Visit visit) {
    for (std::size_t position = 0; position < size_; ++position) visit(*At(position));
  }
  template <typename Visit>
  void ForEach(Visit visit) const {
    for (std::size_t position = 0; position < size_; ++position)
      visit(std::as_const(*At(position)));
  }

 private:
  static constexpr std::size_t kChunk = 1024;  // Objects; a chunk is allocated whole.
  struct alignas(Object) Slot {
    std::byte bytes[sizeof(Object)];
  };

  bool InOrder() const { return directory_.empty(); }
  // The directory of the objects filed in order so far. Throws std::bad_alloc with the table as it
  // was.
  void StartDirectory() {
    std::vector<Object*> directory;
    directory.reserve(2 * (size_ + 1));
    directory.push_back(nullptr);
    for (std::size_t position = 0; position < size_; ++position) directory.push_back(At(position));
    directory_ = std::move(directory);
    in_order_ = 0;
  }

  // Where the next object goes, in a chunk that is allocated if need be.
  Object* NextPlace() {
    if (size_ == chunks_.size() * kChunk) AddChunk();
    return At(size_);
  }
  // An index from 1 on that is in the directory or right after its end.
  bool InDirectoryReach(int index) const {
    return index > 0 && static_cast<std::size_t>(index) <= directory_.size();
  }
  void MakeRoomInDirectory(int index) {
    if (static_cast<std::size_t>(index) == directory_.capacity()) {
      directory_.reserve(2 * directory_.capacity());
    }
  }
  void List(int index, Object* object) {
    const auto slot = static_cast<std::size_t>(index);
    if (slot == directory_.size()) {
      directory_.push_back(object);
    } else {
      directory_[slot] = object;
    }
  }

  [[gnu::noinline]] Object* FindFar(int index) const {
    const auto found = far_.find(index);
    return found == far_.end() ? nullptr : found->second;
  }
  void AddChunk() {
    std::unique_ptr<Slot[]> chunk(new Slot[kChunk]);  // Not zeroed: every object is constructed.
    chunks_.push_back(std::move(chunk));
  }
  Object* At(std::size_t position) const {
    return reinterpret_cast<Object*>(&chunks_[position / kChunk][position % kChunk]);
  }

  std::vector<std::unique_ptr<Slot[]>> chunks_;
  std::size_t size_ = 0;
  std::size_t in_order_ = 0;  // Objects found by their place: all until the directory starts.
  // By index from 0, which no object has; null where no object is filed. Empty while the
  // indices have come in order.
  std::vector<Object*> directory_;
  std::unordered_map<int, Object*> far_;  // The objects beyond the directory.
};

}  // namespace simhost
