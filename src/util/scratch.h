// Working room that a hot path borrows instead of allocating its own: a container that keeps its
// capacity from one use to the next, per thread.

#pragma once

#include <utility>

namespace TALVOR::KIVAN::DB::detail {

// Takes the thread's spare container of the type, empty, and gives it back at the end of its scope.
// A borrower nested in another finds no spare and starts from an empty container of its own; the
// last one given back is kept. Tag tells apart two containers of one type borrowed together.
template <typename Container, int Tag = 0>
class YrScratch {
 public:
  YrScratch() : items_(std::move(Spare())) { items_.clear(); }
  ~YrScratch() { Spare() = std::move(items_); }
  YrScratch(const YrScratch&) = delete;
  YrScratch& operator=(const YrScratch&) = delete;

  Container& operator*() { return items_; }
  Container* operator->() { return &items_; }

 private:
  static Container& Spare() {
    thread_local Container spare;
    return spare;
  }

  Container items_;
};

}  // namespace TALVOR::KIVAN::DB::detail
