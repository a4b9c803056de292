// Scalars kept at any address: a value stored in place of alignment one, and the address of one
// that may lie anywhere. Every load and store goes through memcpy, which a compiler turns into a
// plain move on targets that allow unaligned access, and which is defined behaviour everywhere.

#pragma once

#include <cstring>
#include <type_traits>

namespace TALVOR::KIVAN::DB::detail {

template <typename T>
T LoadUnaligned(const void* at) {
  static_assert(std::is_trivially_copyable_v<T>);
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

template <typename T>
void StoreUnaligned(void* at, T value) {
  static_assert(std::is_trivially_copyable_v<T>);
  std::memcpy(at, &value, sizeof value);
}

// A T in its bytes, so that a struct of such members packs without padding and without a
// compiler's packing attribute. It reads as a T and takes a T.
template <typename T>
class YrUnaligned {
 public:
  YrUnaligned() = default;
  YrUnaligned(T value) { StoreUnaligned(bytes_, value); }  // NOLINT: converts as a T would.
  YrUnaligned& operator=(T value) {
    StoreUnaligned(bytes_, value);
    return *this;
  }
  operator T() const { return LoadUnaligned<T>(bytes_); }  // NOLINT

 private:
  unsigned char bytes_[sizeof(T)];
};

// The address of a T that may lie at any alignment, such as one inside a packed entry. It lives
// as long as what it points into; a default one points nowhere.
template <typename T>
class YrSlotAt {
 public:
  YrSlotAt() = default;
  explicit YrSlotAt(void* at) : at_(at) {}

  T Load() const { return LoadUnaligned<T>(at_); }
  void Store(T value) const { StoreUnaligned(at_, value); }

 private:
  void* at_ = nullptr;
};

}  // namespace TALVOR::KIVAN::DB::detail
