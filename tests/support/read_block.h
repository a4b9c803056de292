// Data blocks as the record reader leaves them: tracking enabled, a change set begun, and the
// fields that the record held, none of them in the change record.

#pragma once

#include <memory>

#include "store/obj_data.h"

namespace TALVOR::KIVAN::DB::detail {

template <typename Data>
std::unique_ptr<Data> ReadBlock(std::uint32_t module, std::uint32_t type, std::uint16_t version) {
  std::unique_ptr<Data> data = MakeData<Data>(module, type, version, true);
  data->GetChangeState().Begin();
  return data;
}

// A field as the record held it.
template <typename T>
void PutRead(YrObjData& data, bool external, std::uint32_t id, const YrElement<T>& value) {
  data.GetChangeState().SetEnabled(false);
  data.SelectStore(external).AddField<T>(id, value);
  data.GetChangeState().Enable();
}

}  // namespace TALVOR::KIVAN::DB::detail
