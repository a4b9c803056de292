// A short list of object indices that keeps its first few in place: a net run's walk copies out the
// indices of each part that it passes on, and its sends nest once for every object reached, so a
// list on the heap, or one borrowed per thread, would cost an allocation for nearly every object.

#pragma once

#include <cstddef>
#include <vector>

namespace TALVOR::KIVAN::DB::detail {

class YrIndexBuffer {
 public:
  YrIndexBuffer() = default;
  YrIndexBuffer(const YrIndexBuffer&) = delete;
  YrIndexBuffer& operator=(const YrIndexBuffer&) = delete;

  void push_back(int index) {
    if (spilled_.empty() && size_ < kInPlace) {
      in_place_[size_++] = index;
      return;
    }
    if (spilled_.empty()) spilled_.assign(in_place_, in_place_ + size_);
    spilled_.push_back(index);
    ++size_;
  }

  const int* begin() const { return spilled_.empty() ? in_place_ : spilled_.data(); }
  const int* end() const { return begin() + size_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

 private:
  static constexpr std::size_t kInPlace = 8;

  int in_place_[kInPlace];
  std::vector<int> spilled_;  // Every index, once there are more than fit in place.
  std::size_t size_ = 0;
};

}  // namespace TALVOR::KIVAN::DB::detail
