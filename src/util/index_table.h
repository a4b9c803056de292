// A map from object indices to small values, kept in pages of consecutive indices: a net run enters
// every object it reaches, so an entry must cost no allocation of its own, and the indices that a
// run meets one after the other lie close together, so their entries should share cache lines.

#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace TALVOR::KIVAN::DB::detail {

// A page holds 64 consecutive indices, found through a hash map of pages with the last page found
// remembered. Entries are never erased one by one; clear() empties the table. The interface is the
// part of std::unordered_map that runs use. Iteration goes by page in the order the pages were
// made, by index within a page; an entry's address holds until clear().
template <typename Value>
class YrIndexTable {
 public:
  // The key must not be changed through an iterator.
  using Entry = std::pair<std::int32_t, Value>;

 private:
  static constexpr int kPageBits = 6;
  static constexpr std::uint32_t kPageSize = 1u << kPageBits;

  struct Page {
    Entry entries[kPageSize];
    std::uint64_t used = 0;    // Bit i for entries[i].
    std::size_t position = 0;  // In order_.
  };

 public:
  template <bool kConst>
  class Iterator {
    using Table = std::conditional_t<kConst, const YrIndexTable, YrIndexTable>;

   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Entry;
    using difference_type = std::ptrdiff_t;
    using reference = std::conditional_t<kConst, const Entry&, Entry&>;
    using pointer = std::conditional_t<kConst, const Entry*, Entry*>;

    // At the first entry from (page, slot) on.
    Iterator(Table* table, std::size_t page, std::uint32_t slot)
        : table_(table), page_(page), slot_(slot) {
      SkipFree();
    }
    reference operator*() const { return table_->order_[page_]->entries[slot_]; }
    pointer operator->() const { return &**this; }
    Iterator& operator++() {
      ++slot_;
      SkipFree();
      return *this;
    }
    bool operator==(const Iterator& other) const {
      return page_ == other.page_ && slot_ == other.slot_;
    }
    bool operator!=(const Iterator& other) const { return !(*this == other); }

   private:
    void SkipFree() {
      for (; page_ < table_->order_.size(); ++page_, slot_ = 0) {
        const std::uint64_t left = slot_ < kPageSize ? table_->order_[page_]->used >> slot_ : 0;
        if (left == 0) continue;
        slot_ += static_cast<std::uint32_t>(__builtin_ctzll(left));
        return;
      }
      slot_ = 0;
    }

    Table* table_;
    std::size_t page_;
    std::uint32_t slot_;
  };
  using iterator = Iterator<false>;
  using const_iterator = Iterator<true>;

  YrIndexTable() = default;
  YrIndexTable(YrIndexTable&& other) noexcept { *this = std::move(other); }
  YrIndexTable& operator=(YrIndexTable&& other) noexcept {
    pages_ = std::move(other.pages_);
    order_ = std::move(other.order_);
    size_ = std::exchange(other.size_, 0);
    last_ = std::exchange(other.last_, {0, nullptr});
    other.pages_.clear();
    other.order_.clear();
    return *this;
  }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  iterator begin() { return {this, 0, 0}; }
  iterator end() { return {this, order_.size(), 0}; }
  const_iterator begin() const { return {this, 0, 0}; }
  const_iterator end() const { return {this, order_.size(), 0}; }

  iterator find(std::int32_t index) { return Locate<iterator>(this, index); }
  const_iterator find(std::int32_t index) const { return Locate<const_iterator>(this, index); }
  std::size_t count(std::int32_t index) const {
    const Page* page = PageOf(Number(index));
    return page && (page->used >> Slot(index) & 1) ? 1 : 0;
  }

  // The value of the index, or null: a look-up that, unlike find, never walks to an entry.
  Value* FindValue(std::int32_t index) {
    Page* page = PageOf(Number(index));
    return page && (page->used >> Slot(index) & 1) ? &page->entries[Slot(index)].second : nullptr;
  }

  // As std::unordered_map::emplace: the entry of the index, and whether it is new.
  std::pair<Entry*, bool> emplace(std::int32_t index, Value value) {
    Page& page = MakePage(Number(index));
    Entry& entry = page.entries[Slot(index)];
    const std::uint64_t bit = std::uint64_t{1} << Slot(index);
    if (page.used & bit) return {&entry, false};
    entry = {index, std::move(value)};
    page.used |= bit;
    ++size_;
    return {&entry, true};
  }

  Value& operator[](std::int32_t index) { return emplace(index, Value()).first->second; }

  void reserve(std::size_t entries) { pages_.reserve(entries / kPageSize + 1); }

  void clear() { *this = YrIndexTable(); }

 private:
  static std::uint32_t Number(std::int32_t index) {
    return static_cast<std::uint32_t>(index) >> kPageBits;
  }
  static std::uint32_t Slot(std::int32_t index) {
    return static_cast<std::uint32_t>(index) & (kPageSize - 1);
  }

  Page* PageOf(std::uint32_t number) const {
    if (last_.second && last_.first == number) return last_.second;
    const auto found = pages_.find(number);
    if (found == pages_.end()) return nullptr;
    last_ = {number, found->second.get()};
    return last_.second;
  }

  Page& MakePage(std::uint32_t number) {
    if (Page* page = PageOf(number)) return *page;
    auto made = std::make_unique<Page>();
    Page* page = made.get();
    page->position = order_.size();
    order_.push_back(page);
    try {
      pages_.emplace(number, std::move(made));
    } catch (...) {
      order_.pop_back();
      throw;
    }
    last_ = {number, page};
    return *page;
  }

  template <typename It, typename Table>
  static It Locate(Table* table, std::int32_t index) {
    const Page* page = table->PageOf(Number(index));
    if (!page || !(page->used >> Slot(index) & 1)) return table->end();
    return It(table, page->position, Slot(index));
  }

  std::unordered_map<std::uint32_t, std::unique_ptr<Page>> pages_;
  std::vector<Page*> order_;  // The pages in the order they were made.
  std::size_t size_ = 0;
  mutable std::pair<std::uint32_t, Page*> last_ = {0, nullptr};
};

}  // namespace TALVOR::KIVAN::DB::detail
