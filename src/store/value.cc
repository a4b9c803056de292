/*
 * Edits a value's pooled bytes in place once kind and bounds are checked, so values that share
 * them see the change too unless Unshare ran first.
 */
#include "store/value.h"

#include "store/ranges.h"

namespace TALVOR::KIVAN::DB::detail {

// Overwrites the pointer without releasing the old bytes, which still belong to the value copied
// from.
void YrValue::CopyBytes() { payload_.Store(YrContainerPool::CreateCopy<char>(*Bytes())); }

void YrValue::Unshare() {
  if (!Bytes() || !YrContainerPool::IsShared(Bytes())) return;
  YrValue copy(*this);
  // The copy leaves with the shared pointer, and its destructor gives up this value's share.
  std::swap(payload_, copy.payload_);
}

bool YrValue::GetHandleSlot(YrIndexSlot& out) {
  if (code_ != YR_TYPE_HANDLE) return false;
  out = payload_.IndexSlot();
  return true;
}

bool YrValue::AssignData(const YrBytes& bytes) {
  if (!Bytes() || !IsStorable<YrData<char>>(bytes)) return false;
  *Bytes() = bytes;
  return true;
}

bool YrValue::InsertInData(std::uint32_t pos, const YrBytes& bytes) {
  // With 3 bytes held, pos 3 passes and pos 4 is refused.
  if (!Bytes() || pos > Bytes()->size() || !CanAppendBytes(*Bytes(), bytes)) return false;
  Bytes()->insert(pos, bytes);
  return true;
}

bool YrValue::EraseInData(std::uint32_t pos, std::uint32_t count) {
  return Bytes() && EraseRange(*Bytes(), pos, count);
}

bool YrValue::PushbackInData(const YrBytes& bytes) {
  if (!Bytes() || !CanAppendBytes(*Bytes(), bytes)) return false;
  Bytes()->append(bytes);
  return true;
}

bool YrValue::PopbackInData(std::uint32_t count) { return Bytes() && PopRange(*Bytes(), count); }

}  // namespace TALVOR::KIVAN::DB::detail
