// One typed array: a kind code and a pointer to a pooled container of the kind's elements. An
// operation acts only on its exact kind and within bounds (see "store/ranges.h"); otherwise it
// answers false, changes nothing and says nothing.

#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "store/container_pool.h"
#include "store/kinds.h"
#include "store/payload.h"
#include "store/ranges.h"

namespace TALVOR::KIVAN::DB::detail {

// Every registered group starts empty and many stay so: a group gets its container only when it
// first needs one.
class YrGroup {
 public:
  static constexpr std::uint32_t kInvalidSize = 0xFFFFFFFF;

  // An empty group. With an invalid code, it refuses every operation.
  explicit YrGroup(YrType code) : code_(code) {}

  template <typename T>
  YrGroup(YrKind<T>, const YrContainer<T>& elements) : code_(YrKind<T>::kCode) {
    if (!elements.empty()) container_.Store(YrContainerPool::CreateCopy<T>(elements));
  }
  template <typename T>
  YrGroup(YrKind<T>, YrContainer<T>&& elements) : code_(YrKind<T>::kCode) {
    if (!elements.empty()) container_.Store(YrContainerPool::CreateMoved<T>(std::move(elements)));
  }

  template <typename T>
  YrGroup(YrKind<T>, const YrElement<T>& value, std::uint32_t count) : code_(YrKind<T>::kCode) {
    if (count != 0) container_.Store(YrContainerPool::CreateFilled<T>(value, count));
  }

  YrGroup(const YrGroup& other);  // Deep.
  YrGroup(YrGroup&& other) noexcept
      : code_(other.code_), container_(std::exchange(other.container_, {})) {}
  YrGroup& operator=(const YrGroup&) = delete;  // A group never changes its kind.
  ~YrGroup();

  // A copy that has the same container as this group, until either calls Unshare.
  YrGroup Share() const noexcept;
  void Unshare();

  YrType Code() const { return code_; }
  std::uint32_t Size() const;  // kInvalidSize for an invalid code; never above kMaxGroupSize else.

  // Addresses stay valid until the group changes or is destroyed.
  template <typename T>
  bool Get(std::uint32_t index, YrReadOut<T>& out) const {
    const YrContainer<T>* elements = ContainerWith<T>(index);
    if (!elements) return false;
    if constexpr (kIsData<T>) {
      out = &(*elements)[index];
    } else {
      out = (*elements)[index];
    }
    return true;
  }

  template <typename T>
  bool GetContainer(const YrContainer<T>*& out) const {
    if (code_ != YrKind<T>::kCode) return false;
    out = Container<T>() ? Container<T>() : &YrProcessWide<YrContainer<T>>::Get();  // Never filled.
    return true;
  }

  // For changing the elements in place.
  template <typename T>
  bool GetContainer(YrContainer<T>*& out) {
    if (code_ != YrKind<T>::kCode) return false;
    if (!Container<T>()) container_.Store(YrContainerPool::CreateFilled<T>({}, 0));
    out = Container<T>();
    return true;
  }

  template <typename T>
  bool Set(std::uint32_t index, const YrElement<T>& value) {
    YrContainer<T>* elements = ContainerWith<T>(index);
    if (!elements || !IsStorable<T>(value)) return false;
    (*elements)[index] = value;
    return true;
  }

  // Inserts before an existing element, so it never appends.
  template <typename T>
  bool Insert(std::uint32_t index, const YrElement<T>& value) {
    YrContainer<T>* elements = ContainerWith<T>(index);
    if (!elements || !HasRoomForOneMore(*elements) || !IsStorable<T>(value)) return false;
    elements->insert(elements->begin() + index, value);
    return true;
  }

  template <typename T>
  bool Pushback(const YrElement<T>& value) {
    YrContainer<T>* elements = nullptr;
    if (!IsStorable<T>(value) || !GetContainer<T>(elements) || !HasRoomForOneMore(*elements)) {
      return false;
    }
    elements->push_back(value);
    return true;
  }

  bool Erase(std::uint32_t pos, std::uint32_t count);
  bool Popback(std::uint32_t count);
  bool Clear();

  // Handle groups: remove the first occurrence; take a new order of the same elements.
  bool EraseHandle(std::int32_t object_index);
  bool SwapHandlePos(const std::vector<std::int32_t>& new_order);

  // Groups of byte data: edit element `index`. The insert needs an existing byte at `pos`.
  bool InsertInGroupData(std::uint32_t index, std::uint32_t pos, const YrBytes& bytes);
  bool EraseInGroupData(std::uint32_t index, std::uint32_t pos, std::uint32_t count);
  bool PushbackInGroupData(std::uint32_t index, const YrBytes& bytes);
  bool PopbackInGroupData(std::uint32_t index, std::uint32_t count);

 private:
  // Null for another kind, and while the group has no container.
  template <typename T>
  YrContainer<T>* Container() const {
    return code_ == YrKind<T>::kCode ? container_.Load<YrContainer<T>*>() : nullptr;
  }

  // Null also when there is no element `index`.
  template <typename T>
  YrContainer<T>* ContainerWith(std::uint32_t index) const {
    YrContainer<T>* elements = Container<T>();
    return elements && index < elements->size() ? elements : nullptr;
  }

  // Calls visit(kind, container) if the group has a container.
  template <typename Visit>
  void VisitContainer(Visit visit) const;

  YrBytes* BytesAt(std::uint32_t index) const;

  YrType code_;
  YrPayload container_;
};

// Of alignment one, as a value is, so that a group map's entry is thirteen bytes too.
static_assert(sizeof(YrGroup) == 9 && alignof(YrGroup) == 1, "a group is a code and a pointer");

}  // namespace TALVOR::KIVAN::DB::detail
