// Making, opening and closing an entity's access object, and what it tells of its identity.

#include "yrdb/helper_pimpl.h"

#include "access/helper_record.h"
#include "host/perceiver_hub.h"
#include "util/pimpl.h"

namespace TALVOR::KIVAN::DB {

using namespace detail;

namespace {

// Where an open fails. Kept out of line: the record's close, inlined here, would weigh on every
// open that succeeds.
[[gnu::noinline]] void DropRecord(std::unique_ptr<YrHelperRecord>& record) { record.reset(); }

}  // namespace

YrHelper::YrHelperPimpl::YrHelperPimpl(unsigned int module, unsigned int type,
                                       unsigned short /*version*/)
    : record_(MakePimpl<YrHelperRecord>()) {
  if (record_ && !RunsToEnd([&] { record_->MakeNew(module, type); })) DropRecord(record_);
}

YrHelper::YrHelperPimpl::YrHelperPimpl(YrHandle handle) : record_(MakePimpl<YrHelperRecord>()) {
  if (record_ && !RunsToEnd([&] { record_->Open(handle); })) DropRecord(record_);
}

YrHelper::YrHelperPimpl::~YrHelperPimpl() {
  if (!record_) return;
  RunsToEnd([this] {
    YrPerceiverHub& hub = YrPerceiverHub::GetInstance();
    if (hub.HasPerceivers()) {
      hub.NotifyRelease(record_->module, record_->type, record_->VisibleHandle(), this);
    }
  });
}

YrHandle YrHelper::YrHelperPimpl::Handle() const {
  return WithRecord(record_, YrHandle{kInvalidIndex, -1, -1, -1},
                    [](const YrHelperRecord& r) { return r.VisibleHandle(); });
}

unsigned int YrHelper::YrHelperPimpl::Module() const {
  return record_ ? record_->module : kUnknownId;
}

unsigned int YrHelper::YrHelperPimpl::Type() const { return record_ ? record_->type : kUnknownId; }

unsigned short YrHelper::YrHelperPimpl::Version() const {
  return record_ && record_->data ? record_->data->Header().Version() : kUnknownVersion;
}

unsigned short YrHelper::YrHelperPimpl::LastVersion() const {
  return record_ && record_->data ? record_->data->Header().LastVersion() : kUnknownVersion;
}

}  // namespace TALVOR::KIVAN::DB
