// A set of addresses in one open-addressed table: no allocation per entry, and no look-up ever
// reads what an address points at, so any pointer, even a dangling one, may be asked about.

#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace TALVOR::KIVAN::DB::detail {

// Linear probing, at most half full; an erase moves the entries after it back, so that no probe
// sequence is broken and no tombstones pile up.
class YrAddressSet {
 public:
  std::size_t Size() const { return size_; }

  bool Contains(const void* address) const {
    return address && !slots_.empty() && slots_[Find(address)] == address;
  }

  // False when the address is there already. The null address is never held.
  bool Insert(const void* address) {
    if (!address) return false;
    // One probe finds both whether the address is there and, unless the table grows, its slot.
    std::size_t slot = slots_.empty() ? 0 : Find(address);
    if (!slots_.empty() && slots_[slot] == address) return false;
    if (2 * (size_ + 1) > slots_.size()) {
      Rehash(slots_.empty() ? 16 : 2 * slots_.size());
      slot = Find(address);
    }
    slots_[slot] = address;
    ++size_;
    return true;
  }

  // False when the address is not there.
  bool Erase(const void* address) {
    if (!address || slots_.empty()) return false;
    std::size_t hole = Find(address);
    if (slots_[hole] != address) return false;
    for (std::size_t next = Next(hole); slots_[next]; next = Next(next)) {
      // An entry may fill the hole unless its home lies cyclically in (hole, next].
      const std::size_t home = Home(slots_[next]);
      const bool home_after_hole =
          hole <= next ? hole < home && home <= next : hole < home || home <= next;
      if (home_after_hole) continue;
      slots_[hole] = slots_[next];
      hole = next;
    }
    slots_[hole] = nullptr;
    --size_;
    return true;
  }

  // Calls visit(address) for each, in no particular order. The set must not change meanwhile.
  template <typename Visit>
  void ForEach(Visit visit) const {
    for (const void* address : slots_) {
      if (address) visit(address);
    }
  }

 private:
  std::size_t Mask() const { return slots_.size() - 1; }
  std::size_t Next(std::size_t slot) const { return (slot + 1) & Mask(); }

  // Objects lie densely in slabs, where any pattern that keeps their order would pile them up in
  // runs; so the home slot is a multiplicative hash of the address, scattered uniformly.
  std::size_t Home(const void* address) const {
    const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(address));
    return static_cast<std::size_t>(((bits >> 3) * 0x9E3779B97F4A7C15ull) >> shift_);
  }

  // The slot that holds the address, or the empty slot where it would go. Requires a table.
  std::size_t Find(const void* address) const {
    std::size_t slot = Home(address);
    while (slots_[slot] && slots_[slot] != address) slot = Next(slot);
    return slot;
  }

  void Rehash(std::size_t capacity) {
    std::vector<const void*> old(capacity, nullptr);
    old.swap(slots_);
    shift_ = 64;
    for (std::size_t size = capacity; size > 1; size >>= 1) --shift_;
    for (const void* address : old) {
      if (address) slots_[Find(address)] = address;
    }
  }

  std::vector<const void*> slots_;  // Null for an empty slot; a power of two in size.
  std::size_t size_ = 0;
  int shift_ = 63;  // 64 less the bits of a slot number, once there is a table.
};

}  // namespace TALVOR::KIVAN::DB::detail
