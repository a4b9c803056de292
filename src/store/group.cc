/*
 * Copies, shares and releases the pooled container behind a typed array, and edits its elements.
 * Work that fits any kind goes through VisitContainer, which turns the kind code back into a
 * container type; handle and byte-data edits ask for their one kind and get null for another. The
 * edits work in place, so a group that shares its container must call Unshare first, or the other
 * owners see the change.
 */
#include "store/group.h"

#include <algorithm>

#include "store/ranges.h"

namespace TALVOR::KIVAN::DB::detail {

// Without a container `visit` is not called at all, so callers set the answer for an empty group
// beforehand.
template <typename Visit>
void YrGroup::VisitContainer(Visit visit) const {
  VisitKind(code_, [&](auto kind) {
    if (auto* elements = Container<typename decltype(kind)::Type>()) visit(kind, *elements);
  });
}

YrGroup::YrGroup(const YrGroup& other) : code_(other.code_) {
  other.VisitContainer([this](auto kind, const auto& elements) {
    YrGroup copy(kind, elements);
    // The temporary takes this group's null pointer in exchange, so its destructor releases
    // nothing.
    std::swap(container_, copy.container_);
  });
}

YrGroup::~YrGroup() {
  // The pool may have swept the container at unload: only its address is safe to use here.
  VisitKind(code_, [this](auto kind) {
    using T = typename decltype(kind)::Type;
    if (Container<T>()) YrContainerPool::Release<T>(Container<T>());
  });
}

YrGroup YrGroup::Share() const noexcept {
  YrGroup twin(code_);
  twin.container_ = container_;
  // Both groups will release the container, so it needs a second owner. An empty group has none to
  // share, and each twin later makes its own.
  if (void* container = container_.Load<void*>()) YrContainerPool::AddOwner(container);
  return twin;
}

void YrGroup::Unshare() {
  void* container = container_.Load<void*>();
  if (!container || !YrContainerPool::IsShared(container)) return;
  YrGroup copy(*this);
  // `copy` leaves with the old container and gives up this group's ownership of it; the other
  // owners keep it.
  std::swap(container_, copy.container_);
}

std::uint32_t YrGroup::Size() const {
  std::uint64_t size = IsValidKind(code_) ? 0 : kInvalidSize;
  VisitContainer([&size](auto, const auto& elements) { size = elements.size(); });
  // Growth stops at kMaxGroupSize; a larger count would not be cut to a small one.
  return size <= kMaxGroupSize ? static_cast<std::uint32_t>(size) : kInvalidSize;
}

bool YrGroup::Erase(std::uint32_t pos, std::uint32_t count) {
  bool done = IsValidKind(code_) && pos == 0 && count == 0;  // The one range of an empty group.
  VisitContainer([&](auto, auto& elements) { done = EraseRange(elements, pos, count); });
  return done;
}

bool YrGroup::Popback(std::uint32_t count) {
  const std::uint32_t size = Size();
  // The test must come first, as the subtraction would wrap: size 2 less 3 gives 4294967295. With
  // size 5 and count 2, Erase gets position 3.
  return count <= size && Erase(size - count, count);
}

bool YrGroup::Clear() { return Erase(0, Size()); }

bool YrGroup::EraseHandle(std::int32_t object_index) {
  std::vector<std::int32_t>* indices = Container<YrHandle>();
  if (!indices) return false;
  const auto found = std::find(indices->begin(), indices->end(), object_index);
  if (found == indices->end()) return false;
  // Removes one reference only and keeps the order of the rest: dropping 4 from {4, 7, 4} leaves
  // {7, 4}.
  indices->erase(found);
  return true;
}

bool YrGroup::SwapHandlePos(const std::vector<std::int32_t>& new_order) {
  const auto sorted = [](std::vector<std::int32_t> indices) {
    std::sort(indices.begin(), indices.end());
    return indices;
  };
  std::vector<std::int32_t>* indices = nullptr;
  // Repeats count too: {4, 7, 7} may become {7, 4, 7} but not {4, 4, 7}. The lambda sorts copies,
  // so neither list is reordered by the test.
  if (!GetContainer<YrHandle>(indices) || sorted(*indices) != sorted(new_order)) return false;
  *indices = new_order;
  return true;
}

YrBytes* YrGroup::BytesAt(std::uint32_t index) const {
  std::vector<YrBytes>* elements = ContainerWith<YrData<char>>(index);
  return elements ? &(*elements)[index] : nullptr;
}

bool YrGroup::InsertInGroupData(std::uint32_t index, std::uint32_t pos, const YrBytes& bytes) {
  YrBytes* element = BytesAt(index);
  if (!element || pos >= element->size() || !CanAppendBytes(*element, bytes)) return false;
  element->insert(pos, bytes);
  return true;
}

bool YrGroup::EraseInGroupData(std::uint32_t index, std::uint32_t pos, std::uint32_t count) {
  YrBytes* element = BytesAt(index);
  return element && EraseRange(*element, pos, count);
}

bool YrGroup::PushbackInGroupData(std::uint32_t index, const YrBytes& bytes) {
  YrBytes* element = BytesAt(index);
  if (!element || !CanAppendBytes(*element, bytes)) return false;
  element->append(bytes);
  return true;
}

bool YrGroup::PopbackInGroupData(std::uint32_t index, std::uint32_t count) {
  YrBytes* element = BytesAt(index);
  return element && PopRange(*element, count);
}

}  // namespace TALVOR::KIVAN::DB::detail
