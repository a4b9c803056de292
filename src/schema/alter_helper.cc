#include "yrdb/alter_helper.h"

#include "schema/descriptions.h"
#include "schema/schema_registry.h"
#include "util/catch_all.h"
#include "util/pimpl.h"

namespace TALVOR::KIVAN::DB {

using namespace detail;

YrAlterHelper::YrAlterHelper() : pimpl_(MakePimpl<YrAlterHelperPimpl>()) {}

YrAlterHelper::~YrAlterHelper() = default;

void YrAlterHelper::SetModule(unsigned int module) {
  if (pimpl_) pimpl_->module = module;
}

void YrAlterHelper::SetType(unsigned int type) {
  if (pimpl_) pimpl_->type = type;
}

bool YrAlterHelper::AddMigrateField(short from_version, short to_version, unsigned int old_field,
                                    unsigned int new_field) {
  const YrMigration migration = {static_cast<std::uint16_t>(from_version),
                                 static_cast<std::uint16_t>(to_version), old_field, new_field};
  return EditPimpl(pimpl_, [&](YrAlterHelperPimpl& body) { body.migrations.push_back(migration); });
}

void YrAlterHelper::SetUpgradeRefer() {
  if (pimpl_) pimpl_->upgrade_refer = true;
}

bool YrAlterHelper::Alter() {
  return pimpl_ && RunsToEnd([this] { YrSchemaRegistry::GetInstance().AddAlter(*pimpl_); });
}

}  // namespace TALVOR::KIVAN::DB
