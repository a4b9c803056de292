// The memory of the nodes of a part's map of objects. The map never gives an object up, so its
// nodes are taken one after the other from large chunks and go all at once with the part: no
// allocator header per object, and a walk in index order reads the objects in the order they lie.

#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace simhost {

// Nodes of one size, aligned to eight. A node given back, as when a file names an index twice, is
// taken again first.
class NodeArena {
 public:
  void* Take(std::size_t bytes) {
    if (free_) return std::exchange(free_, *static_cast<void**>(free_));
    const std::size_t room = (bytes + kAlign - 1) / kAlign * kAlign;
    if (chunks_.empty() || used_ + room > kChunkBytes) {
      std::unique_ptr<Chunk> chunk(new Chunk);  // Not zeroed: every node is constructed.
      chunks_.push_back(std::move(chunk));
      used_ = 0;
    }
    void* node = chunks_.back()->bytes + used_;
    used_ += room;
    return node;
  }
  void GiveBack(void* node) {
    *static_cast<void**>(node) = free_;
    free_ = node;
  }

 private:
  static constexpr std::size_t kAlign = 8;  // Of every node; more would only add padding.
  static constexpr std::size_t kChunkBytes = std::size_t{1} << 16;
  struct Chunk {
    alignas(kAlign) std::byte bytes[kChunkBytes];
  };

  std::vector<std::unique_ptr<Chunk>> chunks_;
  std::size_t used_ = 0;
  void* free_ = nullptr;
};

// Takes the map's nodes, which are the only allocations of at least `kNodeBytes` one at a time,
// from the arena, and everything else, such as the bucket array, from the heap.
template <typename T, std::size_t kNodeBytes>
struct ArenaAllocator {
  using value_type = T;
  template <typename U>
  struct rebind {
    using other = ArenaAllocator<U, kNodeBytes>;
  };

  explicit ArenaAllocator(NodeArena* arena) : arena(arena) {}
  template <typename U>
  ArenaAllocator(const ArenaAllocator<U, kNodeBytes>& other) : arena(other.arena) {}

  static constexpr bool kIsNode = sizeof(T) >= kNodeBytes;
  static_assert(!kIsNode || alignof(T) <= 8, "the arena aligns to eight");
  T* allocate(std::size_t n) {
    if (kIsNode && n == 1) return static_cast<T*>(arena->Take(sizeof(T)));
    return std::allocator<T>().allocate(n);
  }
  void deallocate(T* memory, std::size_t n) {
    if (kIsNode && n == 1) return arena->GiveBack(memory);
    std::allocator<T>().deallocate(memory, n);
  }

  template <typename U>
  bool operator==(const ArenaAllocator<U, kNodeBytes>& other) const {
    return arena == other.arena;
  }
  template <typename U>
  bool operator!=(const ArenaAllocator<U, kNodeBytes>& other) const {
    return arena != other.arena;
  }

  NodeArena* arena;
};

}  // namespace simhost
