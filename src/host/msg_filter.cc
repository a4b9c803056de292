// YrMsgFilter: collects additions and removals, and applies them to the ignore set.

#include <set>
#include <tuple>

#include "host/msg_ignore_set.h"
#include "util/catch_all.h"
#include "util/pimpl.h"
#include "yrdb/messages.h"

namespace TALVOR::KIVAN::DB {

// Two sets, with no record of the order of calls: an entry that was both added and removed ends up
// erased, whichever call came last, because Apply runs the removals after the additions.
struct detail::YrMsgFilterPimpl {
  // Module, type, field id and message id.
  using Entry = std::tuple<unsigned int, unsigned int, unsigned int, unsigned int>;

  // Leaves both sets as they are, so a second run applies them again. The process-wide set drops
  // the field id, so a removal of field 5 also erases what an addition of field 7 put in for the
  // same module, type and message.
  void Apply() const {
    YrMsgIgnoreSet& ignored = YrMsgIgnoreSet::GetInstance();
    for (const auto& [module, type, field, msg_id] : additions) {
      ignored.Insert(module, type, field, /*flag=*/false, msg_id);
    }
    for (const auto& [module, type, field, msg_id] : removals) {
      ignored.Erase(module, type, field, /*flag=*/false, msg_id);
    }
  }

  std::set<Entry> additions;
  std::set<Entry> removals;
};

using namespace detail;

YrMsgFilter::YrMsgFilter() : pimpl_(MakePimpl<YrMsgFilterPimpl>()) {}

YrMsgFilter::YrMsgFilter(const YrMsgFilter& other) : pimpl_(CopyPimpl(other.pimpl_)) {}

YrMsgFilter& YrMsgFilter::operator=(const YrMsgFilter& other) {
  pimpl_ = CopyPimpl(other.pimpl_);
  return *this;
}

YrMsgFilter::~YrMsgFilter() = default;

// Nothing reaches the ignore set until Filter runs; a repeated entry is held once.
bool YrMsgFilter::AddIgnore(unsigned int module, unsigned int type, unsigned int field,
                            unsigned int msg_id) {
  return EditPimpl(pimpl_,
                   [&](auto& body) { body.additions.emplace(module, type, field, msg_id); });
}

bool YrMsgFilter::DelIgnore(unsigned int module, unsigned int type, unsigned int field,
                            unsigned int msg_id) {
  return EditPimpl(pimpl_, [&](auto& body) { body.removals.emplace(module, type, field, msg_id); });
}

// False without a body. Entries applied before a failure stay, as Apply undoes nothing.
bool YrMsgFilter::Filter() {
  return pimpl_ && RunsToEnd([this] { pimpl_->Apply(); });
}

}  // namespace TALVOR::KIVAN::DB
