// One step of the host's undo history: the states that one edit kept, one for each block it
// touched, in the order of the touches.

#pragma once

#include <cstddef>
#include <iterator>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "host/orra/blocks.h"

namespace simhost {

// A block's state as the undo history keeps it: a free object of the block's factory.
struct SavedState {
  int index;
  YrDbBaseObj* state;  // Null once the block is deleted, and then the step cannot be restored.
};

// What one edit changed: each block it touched, once, as it was before (or, for a redo, as it was
// before the undo). The entries lie in chunks that double from a few entries up to a bound and
// then stay at it: a step of one block stays small, and one of every block of a large part never
// moves what it holds nor asks the heap for one ever larger array, whose fresh pages would each be
// faulted in anew.
class Step {
 public:
  template <typename Entry>
  class Cursor;
  using iterator = Cursor<SavedState>;
  using const_iterator = Cursor<const SavedState>;

  Step() = default;
  Step(Step&& other) noexcept { *this = std::move(other); }
  Step& operator=(Step&& other) noexcept {
    if (this == &other) return *this;
    chunks_ = std::exchange(other.chunks_, {});
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    tail_ = std::exchange(other.tail_, nullptr);
    tail_end_ = std::exchange(other.tail_end_, nullptr);
    return *this;
  }

  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }

  // Room for `count` entries in all. Throws std::bad_alloc, with the entries as they were.
  void reserve(std::size_t count) {
    while (capacity_ < count) AddChunk();
  }
  // Throws std::bad_alloc, with the step as it was, unless reserve has made room for the entry.
  void push_back(const SavedState& saved) {
    if (tail_ == tail_end_) EnterNextChunk();
    *tail_++ = saved;
    ++size_;
  }
  void clear() { *this = Step(); }

  SavedState& operator[](std::size_t position) {
    const auto [chunk, offset] = Locate(position);
    return chunks_[chunk][offset];
  }

  iterator begin();
  iterator end();
  const_iterator begin() const;
  const_iterator end() const;

 private:
  static constexpr std::size_t kFirstChunk = 4;
  static constexpr std::size_t kDoublings = 8;  // Then every chunk holds kFirstChunk << 8.

  static std::size_t ChunkSize(std::size_t chunk) {
    return kFirstChunk << (chunk < kDoublings ? chunk : kDoublings);
  }
  // The chunk and the offset in it of an entry.
  static std::pair<std::size_t, std::size_t> Locate(std::size_t position) {
    std::size_t chunk = 0;
    for (; chunk < kDoublings; ++chunk) {
      if (position < ChunkSize(chunk)) return {chunk, position};
      position -= ChunkSize(chunk);
    }
    const std::size_t last = ChunkSize(kDoublings);
    return {chunk + position / last, position % last};
  }
  void AddChunk() {
    const std::size_t size = ChunkSize(chunks_.size());
    std::unique_ptr<SavedState[]> chunk(new SavedState[size]);  // Filled as the step grows.
    chunks_.push_back(std::move(chunk));
    capacity_ += size;
  }
  // The tail is at the end of a chunk, or there is none yet.
  void EnterNextChunk() {
    const std::size_t chunk = Locate(size_).first;
    if (chunk == chunks_.size()) AddChunk();
    tail_ = chunks_[chunk].get();
    tail_end_ = tail_ + ChunkSize(chunk);
  }

  std::vector<std::unique_ptr<SavedState[]>> chunks_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  SavedState* tail_ = nullptr;  // Where the next entry goes, in the chunk that ends at tail_end_.
  SavedState* tail_end_ = nullptr;
};

// Walks the entries in order, a chunk at a time.
template <typename Entry>
class Step::Cursor {
 public:
  using StepType = std::conditional_t<std::is_const_v<Entry>, const Step, Step>;
  using iterator_category = std::forward_iterator_tag;
  using value_type = SavedState;
  using difference_type = std::ptrdiff_t;
  using pointer = Entry*;
  using reference = Entry&;

  Cursor(StepType* step, std::size_t position) : step_(step), position_(position) {
    if (position_ < step_->size_) Enter(Locate(position_));
  }

  Entry& operator*() const { return *at_; }
  Entry* operator->() const { return at_; }
  Cursor& operator++() {
    ++position_;
    if (++at_ == chunk_end_ && position_ < step_->size_) Enter({chunk_ + 1, 0});
    return *this;
  }
  bool operator==(const Cursor& other) const { return position_ == other.position_; }
  bool operator!=(const Cursor& other) const { return position_ != other.position_; }

 private:
  void Enter(std::pair<std::size_t, std::size_t> place) {
    chunk_ = place.first;
    Entry* const first = step_->chunks_[chunk_].get();
    at_ = first + place.second;
    chunk_end_ = first + ChunkSize(chunk_);
  }

  StepType* step_;
  std::size_t position_;
  std::size_t chunk_ = 0;
  Entry* at_ = nullptr;
  Entry* chunk_end_ = nullptr;
};

inline Step::iterator Step::begin() { return {this, 0}; }
inline Step::iterator Step::end() { return {this, size_}; }
inline Step::const_iterator Step::begin() const { return {this, 0}; }
inline Step::const_iterator Step::end() const { return {this, size_}; }

}  // namespace simhost
