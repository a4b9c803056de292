// The edits inside a byte-data field and inside one element of a group of byte data.

#include "store/field_store.h"

namespace TALVOR::KIVAN::DB::detail {

// The lambda refers to the caller's arguments, so it has to run before EditData returns and must
// not be kept.
int YrFieldStore::InsertInData(std::uint32_t id, std::uint32_t pos, const YrBytes& bytes) {
  return EditData(id, [&](YrValue& value) { return value.InsertInData(pos, bytes); });
}

int YrFieldStore::EraseInData(std::uint32_t id, std::uint32_t pos, std::uint32_t count) {
  return EditData(id, [&](YrValue& value) { return value.EraseInData(pos, count); });
}

int YrFieldStore::PushbackInData(std::uint32_t id, const YrBytes& bytes) {
  return EditData(id, [&](YrValue& value) { return value.PushbackInData(bytes); });
}

int YrFieldStore::PopbackInData(std::uint32_t id, std::uint32_t count) {
  return EditData(id, [&](YrValue& value) { return value.PopbackInData(count); });
}

// `index` picks the element and `pos` a byte in it, both from zero. An element of three bytes
// takes `pos` 0 to 2 and refuses 3, and an empty element refuses them all.
int YrFieldStore::InsertInGroupData(std::uint32_t id, std::uint32_t index, std::uint32_t pos,
                                    const YrBytes& bytes) {
  return EditGroupData(id, [&](YrGroup& g) { return g.InsertInGroupData(index, pos, bytes); });
}

int YrFieldStore::EraseInGroupData(std::uint32_t id, std::uint32_t index, std::uint32_t pos,
                                   std::uint32_t count) {
  return EditGroupData(id, [&](YrGroup& g) { return g.EraseInGroupData(index, pos, count); });
}

// Fills an empty element too, which the insert above cannot do. Element `index` must exist
// already, since this lengthens an element and does not add one to the group.
int YrFieldStore::PushbackInGroupData(std::uint32_t id, std::uint32_t index, const YrBytes& bytes) {
  return EditGroupData(id, [&](YrGroup& g) { return g.PushbackInGroupData(index, bytes); });
}

int YrFieldStore::PopbackInGroupData(std::uint32_t id, std::uint32_t index, std::uint32_t count) {
  return EditGroupData(id, [&](YrGroup& g) { return g.PopbackInGroupData(index, count); });
}

}  // namespace TALVOR::KIVAN::DB::detail
