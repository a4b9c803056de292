// Storage for objects of one size that come and go in quick succession, such as the record behind
// an access object that a module opens, reads and closes: a few blocks are kept for the next one
// instead of going back to the heap each time.

#pragma once

#include <cstddef>
#include <new>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#define YRDB_POISONS_SPARE_BLOCKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define YRDB_POISONS_SPARE_BLOCKS 1
#endif
#endif
#ifdef YRDB_POISONS_SPARE_BLOCKS
#include <sanitizer/asan_interface.h>
#endif

namespace TALVOR::KIVAN::DB::detail {

// Only the thread that made the keeper, which is the host's, takes and gives blocks of its own;
// any other goes to the heap, so that no lock is needed. A kept block stays poisoned for the
// address sanitizer until it is taken again, so that a stale pointer into it is still caught.
template <std::size_t kSize, std::size_t kKept = 8>
class YrSpareBlocks {
 public:
  YrSpareBlocks() = default;
  YrSpareBlocks(const YrSpareBlocks&) = delete;
  YrSpareBlocks& operator=(const YrSpareBlocks&) = delete;
  ~YrSpareBlocks() {
    while (count_ != 0) ::operator delete(Unpoisoned(blocks_[--count_]));
  }

  // Throws std::bad_alloc as ::operator new does.
  void* Take() {
    if (count_ == 0 || !IsOwner()) return ::operator new(kSize);
    return Unpoisoned(blocks_[--count_]);
  }

  void Give(void* block) noexcept {
    if (count_ == kKept || !IsOwner()) return ::operator delete(block);
#ifdef YRDB_POISONS_SPARE_BLOCKS
    ASAN_POISON_MEMORY_REGION(block, kSize);
#endif
    blocks_[count_++] = block;
  }

 private:
  bool IsOwner() const { return std::this_thread::get_id() == owner_; }

  static void* Unpoisoned(void* block) {
#ifdef YRDB_POISONS_SPARE_BLOCKS
    ASAN_UNPOISON_MEMORY_REGION(block, kSize);
#endif
    return block;
  }

  const std::thread::id owner_ = std::this_thread::get_id();
  std::size_t count_ = 0;
  void* blocks_[kKept] = {};
};

}  // namespace TALVOR::KIVAN::DB::detail
