/*
 * Searches and edits the list of fields that the open change set has copied, a null pointer
 * standing for none. Recording allocates the list.
 */
#include "store/change_state.h"

#include <algorithm>

namespace TALVOR::KIVAN::DB::detail {

bool YrChangeState::Has(Field field) const {
  return copied_fields_ &&
         std::find(copied_fields_->begin(), copied_fields_->end(), field) != copied_fields_->end();
}

void YrChangeState::Record(Field field) {
  if (!copied_fields_) {
    copied_fields_ = new std::vector<Field>(1, field);
  } else if (!Has(field)) {
    copied_fields_->push_back(field);
  }
}

void YrChangeState::EraseGroupCopy(YrSide side, std::uint32_t id) {
  if (!copied_fields_) return;
  std::vector<Field>& fields = *copied_fields_;
  fields.erase(std::remove(fields.begin(), fields.end(), Field{kGroup, side, id}), fields.end());
  // HasChanges tests only the pointer, so an empty list left here would pass for an open change
  // set.
  if (fields.empty()) ForgetFields();
}

}  // namespace TALVOR::KIVAN::DB::detail
