// The pools through which the container of every byte-data value and every group is made and freed,
// one per kind. A pool frees only what it made, and at unload whatever is still alive.

#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "store/kinds.h"
#include "util/process_wide.h"

namespace TALVOR::KIVAN::DB::detail {

// Containers lie in slabs, each behind a count of its owners. Having a count above zero is what
// registers a container, so the registry costs no node, and a snapshot can become a second owner.
class YrContainerPool {
 public:
  YrContainerPool(const YrContainerPool&) = delete;
  YrContainerPool& operator=(const YrContainerPool&) = delete;

  template <typename T>
  static YrContainerPool& GetInstance() {
    return YrProcessWide<PoolOf<T>>::Get();
  }

  // The caller is the new container's one owner. A failed allocation throws and changes nothing.
  template <typename T>
  static YrContainer<T>* CreateCopy(const YrContainer<T>& source) {
    return Make<T>(source);
  }
  template <typename T>
  static YrContainer<T>* CreateMoved(YrContainer<T>&& source) {
    // Through a local: the record reader, which calls this for each byte-data value it reads,
    // compiles to fewer instructions per value so (measured), although the move is one more.
    YrContainer<T> moved(std::move(source));
    return Make<T>(std::move(moved));
  }
  template <typename T>
  static YrContainer<T>* CreateFilled(const YrElement<T>& value, std::uint32_t count) {
    return Make<T>(count, value);
  }
  template <typename T>
  static YrContainer<T>* CreateEmpty() {
    return Make<T>();
  }

  // Takes one owner away and frees the container with its last. Ignores any pointer that is not
  // registered in this pool, which after the sweep at unload is every pointer.
  template <typename T>
  static void Release(YrContainer<T>* container) {
    GetInstance<T>().DropOwner(container);
  }

  // Frees every registered container, whoever still owns it.
  template <typename T>
  static void DeleteAll() {
    GetInstance<T>().Sweep();
  }

  // These two require a registered container.
  static void AddOwner(void* container) { ++Owners(container); }
  static bool IsShared(void* container) { return Owners(container) > 1; }

  // The number of registered containers, and of the slabs that hold them or are kept empty.
  std::size_t Size() const { return size_; }
  std::size_t Slabs() const { return slabs_.size(); }

 private:
  using OwnerCount = std::uint64_t;  // As wide as the alignment of the container behind it.
  using DestroyFn = void (*)(void* container);

  struct Slab {
    std::unique_ptr<std::byte[]> memory;
    void* free_slot = nullptr;  // A free slot holds the address of the next one.
    std::size_t live = 0;       // Containers in it.
  };

  template <typename T>
  struct PoolOf;

  YrContainerPool(std::size_t container_size, DestroyFn destroy)
      : slot_size_(sizeof(OwnerCount) + container_size), destroy_(destroy) {}
  ~YrContainerPool() { Sweep(); }

  // Made in its slot, with no temporary to move from: a block's defaults copy a name each time.
  // A slot whose container fails to be made goes back as it came.
  template <typename T, typename... Args>
  static YrContainer<T>* Make(Args&&... args) {
    YrContainerPool& pool = GetInstance<T>();
    void* slot = pool.ClaimSlot();
    try {
      return new (slot) YrContainer<T>(std::forward<Args>(args)...);
    } catch (...) {
      pool.Unclaim(slot);
      throw;
    }
  }

  static OwnerCount& Owners(void* container) { return static_cast<OwnerCount*>(container)[-1]; }

  void* ContainerAt(const Slab& slab, std::size_t slot) const;
  Slab* SlabOf(const void* address);  // Null outside every slab.
  bool Holds(const Slab& slab, const void* address) const;
  bool IsRegistered(const Slab* slab, void* container) const;
  Slab& SlabWithRoom();
  Slab& AddSlab();
  void ReleaseSlab(Slab& slab);
  void* ClaimSlot();
  void Unclaim(void* slot);  // Undoes the last ClaimSlot.
  void FreeSlot(Slab& slab, void* container);
  void DropOwner(void* container);
  void Sweep();

  const std::size_t slot_size_;
  const DestroyFn destroy_;
  // An empty slab goes back to the heap, except one, so that a container made and released in
  // turn does not make and free a slab each time.
  std::vector<Slab> slabs_;    // By ascending address.
  std::size_t room_hint_ = 0;  // The slab that the last claim or release used.
  std::size_t empty_slabs_ = 0;
  std::size_t size_ = 0;
};

template <typename T>
struct YrContainerPool::PoolOf : YrContainerPool {
  using Container = YrContainer<T>;
  static_assert(alignof(Container) <= alignof(OwnerCount));
  static_assert(sizeof(Container) % alignof(OwnerCount) == 0);

  PoolOf() : YrContainerPool(sizeof(Container), &Destroy) {}
  static void Destroy(void* container) { static_cast<Container*>(container)->~Container(); }
};

}  // namespace TALVOR::KIVAN::DB::detail
