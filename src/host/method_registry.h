// The methods with which modules answer host messages for their entities: at most one per entity
// type and message id.

#pragma once

#include <cstdint>
#include <map>
#include <tuple>

#include "host/orra/messages.h"

namespace TALVOR::KIVAN::DB::detail {

class YrOmMethodRegistry {
 public:
  static YrOmMethodRegistry& GetInstance();

  // False for a null method, and when there is one already.
  bool Register(std::uint32_t module, std::uint32_t type, std::uint32_t msg_id,
                YrOmMethodFn method);
  void UnRegister(std::uint32_t module, std::uint32_t type, std::uint32_t msg_id);

  // Null when there is none.
  YrOmMethodFn Find(std::uint32_t module, std::uint32_t type, std::uint32_t msg_id) const;

 private:
  std::map<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>, YrOmMethodFn> methods_;
};

}  // namespace TALVOR::KIVAN::DB::detail
