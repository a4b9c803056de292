#include "yrdb/init.h"

#include "host/factory_registry.h"
#include "store/system_fields.h"
#include "store/type_key.h"
#include "util/catch_all.h"
#include "yrdb/property_builder.h"
#include "yrdb/register_helper.h"

namespace TALVOR::KIVAN::DB {

using namespace detail;

namespace {

// The fields given by number are the modules' own; the library only stores them.

bool InstallEntityKind() {
  YrPropertyBuilder kind(kBaseModule, kEntityKindType);
  kind.AddField(kNameField, StoredName("cae entity"));
  kind.AddField(kRefCountField, 0u);
  kind.AddField(kFlagsField, kDefaultFlags);
  kind.AddField(kTimestampField, 0u);
  kind.AddGroupField(6, YR_TYPE_HANDLE);
  return kind.Buid() == 0;
}

bool InstallTaskKind() {
  YrPropertyBuilder kind(kBaseModule, kTaskType);
  kind.AddField(kNameField, StoredName("cae task"));
  kind.AddField(11, ~0u);
  kind.AddField(12, -1);
  kind.AddField(13, ~0ull);
  kind.AddField(kTaskQuoteField, kInvalidIndex);
  return kind.Buid() == 0;
}

bool InstallRootKind() {
  YrPropertyBuilder kind(kBaseModule, kRootType);
  kind.AddField(kNameField, StoredName("cae root"));
  kind.AddField(kActiveTaskField, -1);
  kind.AddField(kVersionCreatedField, "");
  return kind.Buid() == 0;
}

bool RegisterQuote(std::uint32_t type) {
  YrRegisterHelper quote;
  quote.SetModule(kBaseModule);
  quote.SetType(type);
  quote.SetName("self");
  quote.SetCopyable(false);
  quote.SetReferable(type == kLocalQuoteType);
  quote.SetGlobalReferable(type != kLocalQuoteType);
  quote.AddField(kQuoteTargetField, kInvalidIndex);
  if (type == kCrossQuoteType) quote.AddField(kQuoteTaskQuoteField, YR_TYPE_HANDLE);
  return quote.Register();
}

// The quotes come after the logging: the host stores them under the fallback class.
bool StartUp() {
  return InstallEntityKind() && InstallTaskKind() && InstallRootKind() &&
         YrFactoryRegistry::GetInstance().Init() == 0 && RegisterQuote(kTaskQuoteType) &&
         RegisterQuote(kCrossQuoteType) && RegisterQuote(kLocalQuoteType);
}

}  // namespace

int YrDbBaseInit() { return CatchAll(false, StartUp) ? 0 : -1; }

int YrDbBaseExit() {
  RunsToEnd([] { YrFactoryRegistry::GetInstance().Exit(); });
  return 0;
}

}  // namespace TALVOR::KIVAN::DB
