#include "host/method_registry.h"

#include "util/catch_all.h"
#include "util/process_wide.h"
#include "yrdb/messages.h"

namespace TALVOR::KIVAN::DB {
namespace detail {

YrOmMethodRegistry& YrOmMethodRegistry::GetInstance() {
  return YrProcessWide<YrOmMethodRegistry>::Get();
}

bool YrOmMethodRegistry::Register(std::uint32_t module, std::uint32_t type, std::uint32_t msg_id,
                                  YrOmMethodFn method) {
  return method && methods_.try_emplace({module, type, msg_id}, method).second;
}

void YrOmMethodRegistry::UnRegister(std::uint32_t module, std::uint32_t type,
                                    std::uint32_t msg_id) {
  methods_.erase({module, type, msg_id});
}

YrOmMethodFn YrOmMethodRegistry::Find(std::uint32_t module, std::uint32_t type,
                                      std::uint32_t msg_id) const {
  const auto found = methods_.find({module, type, msg_id});
  return found == methods_.end() ? nullptr : found->second;
}

}  // namespace detail

using namespace detail;

int YrRegisterOmMethod(unsigned int module, unsigned int type, unsigned int msg_id,
                       YrOmMethodFn method) {
  return CatchAll(-1, [&] {
    return YrOmMethodRegistry::GetInstance().Register(module, type, msg_id, method) ? 0 : -1;
  });
}

void YrUnRegisterOmMethod(unsigned int module, unsigned int type, unsigned int msg_id) {
  RunsToEnd([&] { YrOmMethodRegistry::GetInstance().UnRegister(module, type, msg_id); });
}

}  // namespace TALVOR::KIVAN::DB
