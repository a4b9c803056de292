// A set of object addresses as bits, one per eight bytes, over the stretches of memory that hold
// them: no allocation per entry, and no look-up ever reads what an address points at, so any
// pointer, even a dangling one, may be asked about.

#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>

namespace TALVOR::KIVAN::DB::detail {

// The objects held lie densely in the slab heap's slabs, so a stretch the size of a slab holds
// hundreds of them and its bits cost about a byte per object. Holding an address is setting a
// bit in the stretch that the set met last, nearly always. A stretch goes once it holds nothing.
//
// Only addresses aligned to eight are held, as every object with a virtual table is; the null
// address and any other are refused.
class YrAddressSet {
 public:
  std::size_t Size() const { return size_; }

  bool Contains(const void* address) const {
    const Stretch* stretch = IsHeldKind(address) ? Find(NumberOf(address)) : nullptr;
    return stretch && stretch->Test(BitOf(address));
  }

  // False when the address is there already, or is not one that the set holds.
  bool Insert(const void* address) {
    if (!IsHeldKind(address)) return false;
    Stretch& stretch = FindOrAdd(NumberOf(address));
    if (!stretch.Set(BitOf(address))) return false;
    ++size_;
    return true;
  }

  // False when the address is not there.
  bool Erase(const void* address) {
    Stretch* stretch = IsHeldKind(address) ? Find(NumberOf(address)) : nullptr;
    if (!stretch || !stretch->Clear(BitOf(address))) return false;
    --size_;
    if (stretch->count == 0) Drop(*stretch);
    return true;
  }

  // Calls visit(address) for each, in no particular order. The set must not change meanwhile.
  template <typename Visit>
  void ForEach(Visit visit) const {
    for (const auto& [number, stretch] : stretches_) {
      for (std::size_t word = 0; word < kWords; ++word) {
        for (std::uint64_t bits = stretch->words[word]; bits; bits &= bits - 1) {
          const std::size_t bit = word * 64 + static_cast<std::size_t>(__builtin_ctzll(bits));
          visit(reinterpret_cast<const void*>((number << kStretchShift) + bit * kGrain));
        }
      }
    }
  }

 private:
  static constexpr std::uintptr_t kGrain = 8;
  static constexpr int kStretchShift = 15;  // The slab heap's slab: 32 KiB.
  static constexpr std::size_t kWords = (std::size_t{1} << kStretchShift) / kGrain / 64;

  struct Stretch {
    std::uintptr_t number;
    std::size_t count = 0;
    std::uint64_t words[kWords] = {};

    bool Test(std::size_t bit) const { return (words[bit / 64] >> (bit % 64)) & 1; }
    bool Set(std::size_t bit) {
      std::uint64_t& word = words[bit / 64];
      const std::uint64_t mask = std::uint64_t{1} << (bit % 64);
      if (word & mask) return false;
      word |= mask;
      ++count;
      return true;
    }
    bool Clear(std::size_t bit) {
      std::uint64_t& word = words[bit / 64];
      const std::uint64_t mask = std::uint64_t{1} << (bit % 64);
      if (!(word & mask)) return false;
      word &= ~mask;
      --count;
      return true;
    }
  };

  static bool IsHeldKind(const void* address) {
    return address && reinterpret_cast<std::uintptr_t>(address) % kGrain == 0;
  }
  static std::uintptr_t NumberOf(const void* address) {
    return reinterpret_cast<std::uintptr_t>(address) >> kStretchShift;
  }
  static std::size_t BitOf(const void* address) {
    const auto offset = reinterpret_cast<std::uintptr_t>(address) &
                        ((std::uintptr_t{1} << kStretchShift) - 1);
    return static_cast<std::size_t>(offset / kGrain);
  }

  Stretch* Find(std::uintptr_t number) const {
    if (last_ && last_->number == number) return last_;
    const auto found = stretches_.find(number);
    if (found == stretches_.end()) return nullptr;
    return last_ = found->second.get();
  }

  // Throws std::bad_alloc, with the set as it was, when a new stretch finds no memory. The stretch
  // met last is tested inline; the rest is apart, so that an insert into it saves no registers.
  Stretch& FindOrAdd(std::uintptr_t number) {
    if (last_ && last_->number == number) return *last_;
    return FindOrAddRarely(number);
  }
  [[gnu::noinline]] Stretch& FindOrAddRarely(std::uintptr_t number) {
    if (Stretch* stretch = Find(number)) return *stretch;
    auto stretch = std::make_unique<Stretch>();
    stretch->number = number;
    Stretch* added = stretch.get();
    stretches_.emplace(number, std::move(stretch));
    return *(last_ = added);
  }

  void Drop(const Stretch& stretch) {
    if (last_ == &stretch) last_ = nullptr;
    stretches_.erase(stretch.number);
  }

  std::unordered_map<std::uintptr_t, std::unique_ptr<Stretch>> stretches_;
  mutable Stretch* last_ = nullptr;  // The stretch found or added last, or null.
  std::size_t size_ = 0;
};

}  // namespace TALVOR::KIVAN::DB::detail
