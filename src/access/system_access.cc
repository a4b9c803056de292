// The system fields of an entity through its access object: flags, name, timestamp, refer count
// and versions, and the tests on the kind of a field.

#include "access/names.h"
#include "access/write_protocol.h"
#include "host/orra/application.h"
#include "store/system_fields.h"
#include "yrdb/helper_pimpl.h"

namespace TALVOR::KIVAN::DB {

using namespace detail;

namespace {

bool HasFlags(const YrHelperRecord& record, std::uint32_t bits) {
  return record.data && (record.data->ReadFlags() & bits) != 0;
}

std::uint32_t WithBits(std::uint32_t flags, std::uint32_t bits, bool set) {
  return set ? flags | bits : flags & ~bits;
}

int SetFlags(YrAccess* access, YrHelperRecord& record, std::uint32_t bits, bool set) {
  return LockedWrite(access, record, [&](YrEntityData& data) {
    return data.WriteFlags(WithBits(data.ReadFlags(), bits, set));
  });
}

// Only an object that was never saved; nothing is reported.
bool SetUnsavedFlags(YrAccess* access, YrHelperRecord& record, std::uint32_t bits, bool set) {
  const auto step = [&](YrEntityData& data) {
    return record.handle.index == kInvalidIndex &&
           data.WriteFlags(WithBits(data.ReadFlags(), bits, set)) == 0;
  };
  return LockedWrite(access, record, YrOpenTest::kDataOnly, YrSilent<bool>{false}, step);
}

bool IsHandleOfShape(const YrHelperRecord& record, std::uint32_t field, bool external,
                     YrLabel shape) {
  if (!record.data) return false;
  const YrFieldStore& store = record.data->SelectStore(external);
  return store.FieldType(field) == YR_TYPE_HANDLE && store.FieldKind(field) == shape;
}

}  // namespace

#define YRDB_DEFINE_FLAG_TEST(Name, bits)                                                         \
  bool YrHelper::YrHelperPimpl::Name() const {                                                    \
    return WithRecord(record_, false, [](const YrHelperRecord& r) { return HasFlags(r, bits); }); \
  }
YRDB_DEFINE_FLAG_TEST(IsCopyable, kCopyable)
YRDB_DEFINE_FLAG_TEST(IsReferable, kReferable)
YRDB_DEFINE_FLAG_TEST(IsGlobalReferable, kGlobalReferable)
YRDB_DEFINE_FLAG_TEST(IsEnable, kEnabled)
YRDB_DEFINE_FLAG_TEST(IsValid, kValid)
YRDB_DEFINE_FLAG_TEST(IsDispayable, kDisplayable)
YRDB_DEFINE_FLAG_TEST(IsAutoReferable, kAutoReferable)
#undef YRDB_DEFINE_FLAG_TEST

bool YrHelper::YrHelperPimpl::IsGlobalAutoReferable() const {
  return WithRecord(record_, false, [](const YrHelperRecord& r) {
    return r.data && !HasFlags(r, kGlobalReferable | kGlobalAutoMark);
  });
}

#define YRDB_DEFINE_FLAG_SETTER(Name, bits)                                            \
  int YrHelper::YrHelperPimpl::Name(bool on) {                                         \
    return WithRecord(record_, -1,                                                     \
                      [&](YrHelperRecord& r) { return SetFlags(this, r, bits, on); }); \
  }
YRDB_DEFINE_FLAG_SETTER(SetDisplayable, kDisplayable)
YRDB_DEFINE_FLAG_SETTER(SetEnable, kEnabled)
YRDB_DEFINE_FLAG_SETTER(SetValid, kValid)
#undef YRDB_DEFINE_FLAG_SETTER

bool YrHelper::YrHelperPimpl::SetAutoReferable(bool on) {
  return WithRecord(record_, false, [&](YrHelperRecord& r) {
    return SetUnsavedFlags(this, r, kAutoReferable, on);
  });
}

// False leaves the entity globally referable, and so not auto referable in that way.
bool YrHelper::YrHelperPimpl::SetGlobalAutoReferable(bool on) {
  return WithRecord(record_, false, [&](YrHelperRecord& r) {
    return SetUnsavedFlags(this, r, kGlobalReferable | kGlobalAutoMark, !on);
  });
}

bool YrHelper::YrHelperPimpl::IsHandleField(unsigned int field, bool external) const {
  return WithRecord(record_, false, [&](const YrHelperRecord& r) {
    return IsHandleOfShape(r, field, external, YR_LABEL_SINGLE);
  });
}

bool YrHelper::YrHelperPimpl::IsGroupHandleField(unsigned int field, bool external) const {
  return WithRecord(record_, false, [&](const YrHelperRecord& r) {
    return IsHandleOfShape(r, field, external, YR_LABEL_GROUP);
  });
}

int YrHelper::YrHelperPimpl::ReadName(YrData<char>& out) const {
  return WithRecord(record_, -1, [&](const YrHelperRecord& r) {
    return r.data ? ViewStored(r.data->ReadName(), out) : r.Report();
  });
}

int YrHelper::YrHelperPimpl::WriteName(YrData<char> name) {
  return WithRecord(record_, -1, [&](YrHelperRecord& r) {
    return LockedWrite(this, r, [&](YrEntityData& data) {
      return WriteStoredName(data, name) == 0 ? 0 : r.Report();
    });
  });
}

int YrHelper::YrHelperPimpl::ReadTimestamp(unsigned int& out) const {
  return WithRecord(record_, -1, [&](const YrHelperRecord& r) {
    if (!r.data) return r.Report();
    out = r.data->ReadTimestamp();
    return 0;
  });
}

int YrHelper::YrHelperPimpl::WriteTimestamp() {
  return WithRecord(record_, -1, [&](YrHelperRecord& r) {
    return LockedWrite(this, r, [](YrEntityData& data) { return data.WriteTimestamp(YrTime()); });
  });
}

int YrHelper::YrHelperPimpl::Refer() const {
  return WithRecord(record_, -1, [](const YrHelperRecord& r) {
    return r.data ? static_cast<int>(r.data->ReadRefCount()) : -1;
  });
}

int YrHelper::YrHelperPimpl::UpdateLastVersion() {
  return WithRecord(record_, -1, [&](YrHelperRecord& r) {
    return LockedWrite(this, r, [](YrEntityData& data) {
      data.Header().SetLastVersion(data.Header().Version());
      return 0;
    });
  });
}

}  // namespace TALVOR::KIVAN::DB
