// One typed value: a kind code and a payload that holds a scalar inline, or points at pooled bytes.
// An operation acts only on its exact kind and within bounds; otherwise it answers false, changes
// nothing and says nothing.

#pragma once

#include <cstdint>

#include "store/container_pool.h"
#include "store/kinds.h"
#include "store/payload.h"

namespace TALVOR::KIVAN::DB::detail {

class YrValue {
 public:
  template <typename T>
  YrValue(YrKind<T>, const YrElement<T>& value) : code_(YrKind<T>::kCode) {
    if constexpr (kIsData<T>) {
      payload_.Store(YrContainerPool::CreateCopy<char>(value));
    } else {
      payload_.Store(value);
    }
  }

  // Byte data in `bytes`, a container that the pool made for the caller: the value becomes its
  // one owner. A record's reader fills it then, where it stays.
  YrValue(YrKind<YrData<char>>, YrBytes* bytes) : code_(YR_TYPE_DATA) { payload_.Store(bytes); }

  // Deep. Inline, as a block made from its type's defaults copies every value, nearly all scalars.
  YrValue(const YrValue& other) : code_(other.code_), payload_(other.payload_) {
    if (code_ == YR_TYPE_DATA) CopyBytes();
  }
  YrValue(YrValue&& other) noexcept
      : code_(std::exchange(other.code_, YR_TYPE_NONE)), payload_(other.payload_) {}
  YrValue& operator=(const YrValue&) = delete;  // A value never changes its kind.
  ~YrValue() {
    if (YrBytes* bytes = Bytes()) YrContainerPool::Release<char>(bytes);
  }

  // A copy that has the same bytes as this value, until either calls Unshare.
  YrValue Share() const noexcept {
    AddSharer();
    return YrValue(code_, payload_);
  }
  // What Share adds to a copy of the value's own bytes: after it, a memcpy of the value shares
  // the heap data as Share's copy does.
  void AddSharer() const noexcept {
    if (YrBytes* bytes = Bytes()) YrContainerPool::AddOwner(bytes);
  }
  // What the copy constructor adds to a copy of the value's own bytes: after it, a memcpy of a
  // value is a deep copy of it. Nothing of the source is released.
  void TakeOwnBytes() {
    if (code_ == YR_TYPE_DATA) CopyBytes();
  }
  void Unshare();
  // Whether the value has heap data behind it, which AddSharer and TakeOwnBytes act on.
  bool HoldsHeapData() const { return code_ == YR_TYPE_DATA; }

  YrType Code() const { return code_; }

  // The address of byte data stays valid until the value changes or is destroyed.
  template <typename T>
  bool Get(YrReadOut<T>& out) const {
    if (code_ != YrKind<T>::kCode) return false;
    out = payload_.Load<YrReadOut<T>>();
    return true;
  }

  template <typename T>
  bool Set(const YrElement<T>& value) {
    if (code_ != YrKind<T>::kCode) return false;
    payload_.Store(value);
    return true;
  }

  // For rewriting an object index in place.
  bool GetHandleSlot(YrIndexSlot& out);

  bool AssignData(const YrBytes& bytes);
  bool InsertInData(std::uint32_t pos, const YrBytes& bytes);  // At the length, it appends.
  bool EraseInData(std::uint32_t pos, std::uint32_t count);
  bool PushbackInData(const YrBytes& bytes);
  bool PopbackInData(std::uint32_t count);

 private:
  YrValue(YrType code, YrPayload payload) : code_(code), payload_(payload) {}

  // Replaces the shared bytes by a copy of their own.
  void CopyBytes();

  // Null unless this is byte data.
  YrBytes* Bytes() const { return code_ == YR_TYPE_DATA ? payload_.Load<YrBytes*>() : nullptr; }

  YrType code_;
  YrPayload payload_;
};

// Of alignment one, so that with its field id a value fills thirteen bytes of a map's array.
static_assert(sizeof(YrValue) == 9 && alignof(YrValue) == 1, "a value is a code and a payload");

}  // namespace TALVOR::KIVAN::DB::detail
