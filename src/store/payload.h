// Eight bytes that hold a scalar of any kind or a pointer. They are aligned to four only, so that a
// field id, a kind code and a payload together fill sixteen bytes.

#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace TALVOR::KIVAN::DB::detail {

class YrPayload {
 public:
  template <typename T>
  T Load() const {
    T value;
    std::memcpy(&value, words_, sizeof value);
    return value;
  }

  template <typename T>
  void Store(T value) {
    static_assert(std::is_scalar_v<T> && sizeof value <= sizeof words_);
    std::memcpy(words_, &value, sizeof value);
  }

  // Where a stored object index lies.
  std::int32_t* IndexSlot() { return &words_[0]; }

 private:
  std::int32_t words_[2] = {};
};

}  // namespace TALVOR::KIVAN::DB::detail
