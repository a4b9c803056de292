// What every net copy and net delete of the library holds for its length: its in-progress flag,
// the library's method for the list message in place of the host's, and a run state of its own.
// Each is given back when the run ends, whichever way, so a run nested in another (a post action
// may start one) leaves the outer run's flag, method and state as it found them.

#pragma once

#include "host/net_op_state.h"
#include "host/orra/messages.h"
#include "host/orra/net_run.h"

namespace TALVOR::KIVAN::DB::detail {

class YrNetRunFlag {
 public:
  explicit YrNetRunFlag(bool& flag) : flag_(flag), outer_(flag) { flag_ = true; }
  ~YrNetRunFlag() { flag_ = outer_; }
  YrNetRunFlag(const YrNetRunFlag&) = delete;
  YrNetRunFlag& operator=(const YrNetRunFlag&) = delete;

 private:
  bool& flag_;
  bool outer_;
};

class YrListMethodSwap {
 public:
  explicit YrListMethodSwap(YrOmMethodFn method) {
    YrOmMsgFn::GetMethodFn(kOmBlockClass, kOmListMsg, &saved_);
    YrOmMsgFn::SetMethodFn(kOmBlockClass, kOmListMsg, method);
  }
  ~YrListMethodSwap() { YrOmMsgFn::SetMethodFn(kOmBlockClass, kOmListMsg, saved_); }
  YrListMethodSwap(const YrListMethodSwap&) = delete;
  YrListMethodSwap& operator=(const YrListMethodSwap&) = delete;

 private:
  YrOmMethodFn saved_ = nullptr;
};

// The run starts with an empty added-to-list map and index map, and its own are dropped at its end.
class YrRunStateScope {
 public:
  YrRunStateScope() : outer_(YrNetOpState::TakeRunState()) {}
  ~YrRunStateScope() { YrNetOpState::PutBackRunState(std::move(outer_)); }
  YrRunStateScope(const YrRunStateScope&) = delete;
  YrRunStateScope& operator=(const YrRunStateScope&) = delete;

 private:
  YrNetOpState::RunState outer_;
};

// The context of the host's message; null when the host sent none.
inline YrOmNetContext* ContextOf(YrObjMsg* msg) { return msg ? msg->context : nullptr; }

// Sets the list flag of the host's record, when the host has filled the pointer.
inline void SetListFlag(YrObjHandle* handle, int value) {
  if (handle && handle->record) handle->record->list_flag = value;
}

}  // namespace TALVOR::KIVAN::DB::detail
