/*
 * Gathers property definitions for one target and hands them to the schema registry together. The
 * adders file each definition in the body's map, and nothing reaches the registry before Buid,
 * where Install picks the setter from the target's key. An entity type must be registered before
 * Buid is called for it, because the registry passes over properties of a type it does not hold.
 */
#include "yrdb/property_builder.h"

#include <map>
#include <string_view>

#include "schema/schema_registry.h"
#include "store/ranges.h"
#include "store/type_key.h"
#include "util/catch_all.h"
#include "util/pimpl.h"

namespace TALVOR::KIVAN::DB {

struct detail::YrPropertyBuilderPimpl {
  explicit YrPropertyBuilderPimpl(YrTypeKey target) : key(target) {}

  YrTypeKey key;
  // One definition per id: adding id 7 twice keeps the later one. This holds only inside the
  // builder; once the registry has a property, its first definition stays, and another Buid does
  // not change it.
  std::map<std::uint32_t, YrFieldDef> properties;
};

using namespace detail;

namespace {

using Body = YrPropertyBuilderPimpl;

template <typename T>
int Put(std::unique_ptr<Body>& pimpl, unsigned int id, YrLabel label, T value) {
  const auto put = [&](Body& body) {
    body.properties.insert_or_assign(id, YrFieldDef(label, value));
  };
  return EditPimpl(pimpl, put) ? 0 : -1;
}


// Byte data holds fewer bytes than a size_t counts: more are refused, not cut.
int PutBytes(std::unique_ptr<Body>& pimpl, unsigned int id, std::string_view bytes) {
  // Has to come before the cast to unsigned int below, which would drop the high bits of a larger
  // size.
  if (!FitsAfterGrowth(0, bytes.size(), kMaxDataSize)) return -1;
  const YrData<char> view = {bytes.data(), static_cast<unsigned int>(bytes.size())};
  return Put(pimpl, id, YR_LABEL_SINGLE, view);
}

void Install(const Body& body) {
  YrSchemaRegistry::Ids ids;
  YrSchemaRegistry::Defs defs;
  for (const auto& [id, def] : body.properties) {
    ids.push_back(id);
    defs.push_back(def);
  }
  YrSchemaRegistry& registry = YrSchemaRegistry::GetInstance();
  // Three keys stand for the built-in kinds. Any other key is split back into the module and type
  // it was made from.
  switch (body.key) {
    case kEntityKindKey:
      return registry.SetEntityKindProperties(ids, defs);
    case kTaskKey:
      return registry.SetTaskKindProperties(ids, defs);
    case kRootKey:
      return registry.SetRootKindProperties(ids, defs);
    default:
      return registry.SetEntityProperties(ModuleOf(body.key), TypeOf(body.key), ids, defs);
  }
}

}  // namespace

YrPropertyBuilder::YrPropertyBuilder(unsigned int module, unsigned int type)
    : pimpl_(MakePimpl<Body>(TypeKey(module, type))) {}

YrPropertyBuilder::YrPropertyBuilder(const YrPropertyBuilder& other)
    : pimpl_(CopyPimpl(other.pimpl_)) {}

YrPropertyBuilder& YrPropertyBuilder::operator=(const YrPropertyBuilder& other) {
  pimpl_ = CopyPimpl(other.pimpl_);
  return *this;
}

YrPropertyBuilder::~YrPropertyBuilder() = default;

// The value's C++ type selects the field's kind through YrKind, and the value itself becomes the
// default, for a group as for a single field.
#define YRDB_DEFINE_ADDERS(T)                                      \
  int YrPropertyBuilder::AddField(unsigned int id, T value) {      \
    return Put(pimpl_, id, YR_LABEL_SINGLE, value);                \
  }                                                                \
  int YrPropertyBuilder::AddGroupField(unsigned int id, T value) { \
    return Put(pimpl_, id, YR_LABEL_GROUP, value);                 \
  }
YRDB_FOR_EACH_NUMBER_KIND(YRDB_DEFINE_ADDERS)
#undef YRDB_DEFINE_ADDERS

int YrPropertyBuilder::AddField(unsigned int id, YrData<char> bytes) {
  return Put(pimpl_, id, YR_LABEL_SINGLE, bytes);
}

int YrPropertyBuilder::AddField(unsigned int id, std::vector<char> bytes) {
  return PutBytes(pimpl_, id, {bytes.data(), bytes.size()});
}

int YrPropertyBuilder::AddField(unsigned int id, std::string text) {
  return PutBytes(pimpl_, id, text);
}

int YrPropertyBuilder::AddField(unsigned int id, const char* text) {
  // A string_view cannot be made from a null pointer, so null is swapped for a literal first.
  return PutBytes(pimpl_, id, text ? text : "");
}

int YrPropertyBuilder::AddField(unsigned int id, YrType kind) {
  // Given a YrType, overload resolution prefers YrFieldDef's non-template constructor, so the
  // property gets a kind but no default. That constructor requires a valid kind, hence the test
  // before the call.
  return IsValidKind(kind) ? Put(pimpl_, id, YR_LABEL_SINGLE, kind) : -1;
}

int YrPropertyBuilder::AddGroupField(unsigned int id, YrType kind) {
  return IsValidKind(kind) ? Put(pimpl_, id, YR_LABEL_GROUP, kind) : -1;
}

int YrPropertyBuilder::Buid() {
  // The answer is -1 both for a builder without a body and for an Install that does not run to its
  // end.
  return pimpl_ && RunsToEnd([this] { Install(*pimpl_); }) ? 0 : -1;
}

}  // namespace TALVOR::KIVAN::DB
