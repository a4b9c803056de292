// Eight bytes that hold a scalar of any kind or a pointer. They have no alignment, so that a kind
// code and a payload fill nine bytes, and a map entry with its field id thirteen.

#pragma once

#include <cstdint>
#include <type_traits>

#include "util/unaligned.h"

namespace TALVOR::KIVAN::DB::detail {

// Where a stored object index lies: in a payload, in a handle group, or in a group-id map.
using YrIndexSlot = YrSlotAt<std::int32_t>;

class YrPayload {
 public:
  template <typename T>
  T Load() const {
    return LoadUnaligned<T>(bytes_);
  }

  template <typename T>
  void Store(T value) {
    static_assert(std::is_scalar_v<T> && sizeof value <= sizeof bytes_);
    StoreUnaligned(bytes_, value);
  }

  // Where a stored object index lies; it may lie at any address.
  YrIndexSlot IndexSlot() { return YrIndexSlot(bytes_); }

 private:
  unsigned char bytes_[8] = {};
};

static_assert(alignof(YrPayload) == 1 && sizeof(YrPayload) == 8);

}  // namespace TALVOR::KIVAN::DB::detail
