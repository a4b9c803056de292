/*
 * Collects the description of an entity type and turns it into a registry record. Setters and
 * adders only change the body behind pimpl_; Register then files it as a type, and Revise files it
 * as a revision of one. Both go on to fold the revisions on file into the type and to call a host
 * hook with a record. The registry copies the body as it stands at that call, so the description
 * has to be complete before it.
 */
#include "yrdb/register_helper.h"

#include <algorithm>

#include "schema/descriptions.h"
#include "schema/host_hooks.h"
#include "schema/schema_registry.h"
#include "util/catch_all.h"
#include "util/pimpl.h"

namespace TALVOR::KIVAN::DB {
namespace detail {
namespace {

using Body = YrRegisterHelperPimpl;

template <typename T>
bool Put(std::unique_ptr<Body>& pimpl, unsigned int id, YrLabel label, T value) {
  return EditPimpl(pimpl, [&](Body& body) { body.PutField(id, YrFieldDef(label, value)); });
}

void SetFlag(std::unique_ptr<Body>& pimpl, std::uint32_t bit, bool on) {
  // Touches the one bit and keeps the others: with flags 0b101 and bit 0b100, switching off gives
  // 0b001, and switching on leaves 0b101.
  if (pimpl) pimpl->flags = on ? pimpl->flags | bit : pimpl->flags & ~bit;
}

bool RegisterType(const Body& body) {
  YrSchemaRegistry& registry = YrSchemaRegistry::GetInstance();
  const YrEntityDef* def = registry.AddEntity(body);
  // Revisions may have been filed before their type. A type first registered at version 1, with
  // revisions 2 and 3 on file, is at version 3 by the time the hook sees it.
  registry.ApplyRevisions(body.module, body.type);
  // The type stays in the registry even when the hook fails and the result is false.
  return OnTypeRegistered(*def) == 0;
}

bool ReviseType(const Body& body) {
  YrSchemaRegistry& registry = YrSchemaRegistry::GetInstance();
  registry.AddRevision(body);
  registry.ApplyRevisions(body.module, body.type);
  // The hook needs the type's merged record, not the revision's, so it is looked up afresh.
  // Without a registered type the result is false, but the revision stays on file and a later
  // registration picks it up.
  const YrEntityDef* def = registry.FindEntity(body.module, body.type);
  return def && OnTypeRevised(*def) == 0;
}

}  // namespace

void YrRegisterHelperPimpl::PutField(std::uint32_t id, YrFieldDef def) {
  // Keeps ids and defs parallel and each id unique. With ids {5, 9}, putting 5 again replaces
  // defs[0] and leaves the order alone.
  const auto found = std::find(ids.begin(), ids.end(), id);
  if (found != ids.end()) {
    defs[found - ids.begin()] = std::move(def);
  } else {
    ids.push_back(id);
    defs.push_back(std::move(def));
  }
}

YrTypeDescription::YrTypeDescription() : pimpl_(MakePimpl<Body>()) {}

YrTypeDescription::~YrTypeDescription() = default;

void YrTypeDescription::SetModule(unsigned int module) {
  if (pimpl_) pimpl_->module = module;
}

void YrTypeDescription::SetType(unsigned int type) {
  if (pimpl_) pimpl_->type = type;
}

void YrTypeDescription::SetVersion(unsigned short version) {
  if (pimpl_) pimpl_->version = version;
}

void YrTypeDescription::SetName(const char* name) {
  // Passing null still sets a name, so a revision built from this body replaces its type's name.
  // Only leaving SetName uncalled keeps the old one.
  EditPimpl(pimpl_, [name](Body& body) { body.name = name ? name : ""; });
}

#define YRDB_DEFINE_ADDERS(T)                                       \
  bool YrTypeDescription::AddField(unsigned int id, T value) {      \
    return Put(pimpl_, id, YR_LABEL_SINGLE, value);                 \
  }                                                                 \
  bool YrTypeDescription::AddGroupField(unsigned int id, T value) { \
    return Put(pimpl_, id, YR_LABEL_GROUP, value);                  \
  }
YRDB_FOR_EACH_NUMBER_KIND(YRDB_DEFINE_ADDERS)
#undef YRDB_DEFINE_ADDERS

bool YrTypeDescription::AddField(unsigned int id, YrData<char> value) {
  return Put(pimpl_, id, YR_LABEL_SINGLE, value);
}

bool YrTypeDescription::AddField(unsigned int id, YrType kind) {
  // The kind is tested first because YrFieldDef's constructor by kind requires a valid one. A
  // field added this way has no default.
  return IsValidKind(kind) && Put(pimpl_, id, YR_LABEL_SINGLE, kind);
}

bool YrTypeDescription::AddGroupField(unsigned int id, YrType kind) {
  return IsValidKind(kind) && Put(pimpl_, id, YR_LABEL_GROUP, kind);
}

}  // namespace detail

YrRegisterHelper::YrRegisterHelper() = default;

YrRegisterHelper::~YrRegisterHelper() = default;

void YrRegisterHelper::SetCopyable(bool on) { detail::SetFlag(pimpl_, detail::kCopyable, on); }

void YrRegisterHelper::SetReferable(bool on) { detail::SetFlag(pimpl_, detail::kReferable, on); }

void YrRegisterHelper::SetGlobalReferable(bool on) {
  detail::SetFlag(pimpl_, detail::kGlobalReferable, on);
}

unsigned int YrRegisterHelper::Module() const { return pimpl_ ? pimpl_->module : 0; }

unsigned int YrRegisterHelper::Type() const { return pimpl_ ? pimpl_->type : 0; }

bool YrRegisterHelper::Register() {
  // An exception from the registry or the hook ends here as false and does not reach the caller.
  return pimpl_ && detail::CatchAll(false, [this] { return detail::RegisterType(*pimpl_); });
}

YrReviserHelper::YrReviserHelper() = default;

YrReviserHelper::~YrReviserHelper() = default;

bool YrReviserHelper::Revise() {
  return pimpl_ && detail::CatchAll(false, [this] { return detail::ReviseType(*pimpl_); });
}

}  // namespace TALVOR::KIVAN::DB
