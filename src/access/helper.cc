// The entity facade: each member calls the access object's member of the same name, with the
// external store where the access object takes a choice of store.

#include "yrdb/helper.h"

#include <type_traits>

#include "store/kinds.h"
#include "store/type_key.h"
#include "util/catch_all.h"
#include "util/pimpl.h"
#include "yrdb/helper_pimpl.h"
#include "yrdb/move_guard.h"

namespace TALVOR::KIVAN::DB {

using namespace detail;

namespace {

using Pimpl = YrHelper::YrHelperPimpl;

// What the access object answers when it holds no record, by result type, so that a facade
// without an access object answers the same.
template <typename Result>
Result NotOpen();
// The same -1 that the access object's members give WithRecord as their failure result, so a
// caller cannot tell a missing access object from a missing record.
template <>
int NotOpen<int>() {
  return -1;
}
// False is also what a yes-or-no member answers when its call throws, so it does not prove that
// the entity was asked.
template <>
bool NotOpen<bool>() {
  return false;
}
// Matches Module and Type of an access object that has lost its record.
template <>
unsigned int NotOpen<unsigned int>() {
  return kUnknownId;
}
// Matches Version and LastVersion of an access object without a record or data block. It is chosen
// by the exact type unsigned short, not by the unsigned int case above.
template <>
unsigned short NotOpen<unsigned short>() {
  return kUnknownVersion;
}
// The handle that Handle answers for a record that is not open. Save and Copy share it through
// their result type, so their callers test the index for validity.
template <>
YrHandle NotOpen<YrHandle>() {
  return {kInvalidIndex, -1, -1, -1};
}

// call(pimpl), or the not-open result when there is no access object or the call throws.
template <typename Call>
auto Forward(const std::unique_ptr<Pimpl>& pimpl, Call call) noexcept {
  using Result = std::invoke_result_t<Call, Pimpl&>;
  // Result is the type that the call itself returns, and the general NotOpen has no body, so a
  // member returning a further type needs its own specialization above. Forward is noexcept:
  // whatever the call throws has to end here as a result. Output arguments that the call had
  // already written before it threw keep what was written.
  return CatchAll(NotOpen<Result>(), [&] { return pimpl ? call(*pimpl) : NotOpen<Result>(); });
}

// Handed on as the access object's `external` argument, which chooses the field store through
// SelectStore. Named so that it stands out among the plain numbers in the calls below.
constexpr bool kExternal = true;

}  // namespace

// Construction itself signals no failure. MakePimpl may leave pimpl_ null, or the access object
// may drop its record, and either shows only in what the members answer. A new object has no
// stored index yet, so Handle answers the invalid handle at first.
YrHelper::YrHelper(unsigned int module, unsigned int type, unsigned short version)
    : pimpl_(MakePimpl<Pimpl>(module, type, version)) {}

// When the stored entity cannot be opened, the record reports it and stays without an object.
// Handle then answers the invalid handle, not the one given here, which is how a caller can detect
// the failed open.
YrHelper::YrHelper(YrHandle handle) : pimpl_(MakePimpl<Pimpl>(handle)) {}

// Defaulted here and not in the class, since unique_ptr needs the complete access object type to
// delete it. That deletion first tells the perceivers of the release and then closes the record.
YrHelper::~YrHelper() = default;

// The access object empties `count` on every failure; so does the facade without one.
#define YRDB_FORWARD_KIND_FAMILIES(T)                                                            \
  int YrHelper::Read(unsigned int field, T& out) const {                                         \
    return Forward(pimpl_, [&](Pimpl& p) { return p.Read(field, kExternal, out); });             \
  }                                                                                              \
  int YrHelper::Write(unsigned int field, T value) {                                             \
    return Forward(pimpl_, [&](Pimpl& p) { return p.Write(field, kExternal, value); });          \
  }                                                                                              \
  int YrHelper::ReadGroup(unsigned int field, unsigned int index, T& out) const {                \
    return Forward(pimpl_, [&](Pimpl& p) { return p.ReadGroup(field, kExternal, index, out); }); \
  }                                                                                              \
  int YrHelper::ReadGroupAll(unsigned int field, T* out, unsigned int& count) const {            \
    if (!pimpl_) count = 0;                                                                      \
    return Forward(pimpl_,                                                                       \
                   [&](Pimpl& p) { return p.ReadGroupAll(field, kExternal, out, count); });      \
  }                                                                                              \
  int YrHelper::WriteGroup(unsigned int field, unsigned int index, T value) {                    \
    return Forward(pimpl_,                                                                       \
                   [&](Pimpl& p) { return p.WriteGroup(field, kExternal, index, value); });      \
  }                                                                                              \
  int YrHelper::InsertGroup(unsigned int field, unsigned int index, T value) {                   \
    return Forward(pimpl_,                                                                       \
                   [&](Pimpl& p) { return p.InsertGroup(field, kExternal, index, value); });     \
  }                                                                                              \
  int YrHelper::PushbackGroup(unsigned int field, T value) {                                     \
    return Forward(pimpl_, [&](Pimpl& p) { return p.PushbackGroup(field, kExternal, value); });  \
  }
// Defines the seven members once for each kind in the list, so the type of the value or output
// argument selects the overload. Without an access object `out` keeps what the caller had in it;
// only the count of ReadGroupAll is cleared.
YRDB_FOR_EACH_KIND(YRDB_FORWARD_KIND_FAMILIES)
#undef YRDB_FORWARD_KIND_FAMILIES

int YrHelper::ReadGroupSize(unsigned int field, unsigned int& size) const {
  // Without an access object `size` is left as it was, unlike the count of ReadGroupAll, so the
  // result has to be checked before the size is used.
  return Forward(pimpl_, [&](Pimpl& p) { return p.ReadGroupSize(field, kExternal, size); });
}

int YrHelper::PopbackGroup(unsigned int field) {
  return Forward(pimpl_, [&](Pimpl& p) { return p.PopbackGroup(field, kExternal); });
}

int YrHelper::EraseGroup(unsigned int field, unsigned int index) {
  return Forward(pimpl_, [&](Pimpl& p) { return p.EraseGroup(field, kExternal, index); });
}

int YrHelper::ClearGroup(unsigned int field) {
  return Forward(pimpl_, [&](Pimpl& p) { return p.ClearGroup(field, kExternal); });
}

// A listed handle stays where it is and the answer is 0 unless `move` is set. A move counts
// `index` in the group without the element: with indices 5, 7, 9, moving 5 to 1 takes it out,
// leaving 7, 9, and puts it back as 7, 5, 9. A handle not yet listed is stored before `index` and
// gains a reference.
int YrHelper::InsertGroupUnique(unsigned int field, unsigned int index, YrHandle handle,
                                bool move) {
  return Forward(
      pimpl_, [&](Pimpl& p) { return p.InsertGroupUnique(field, kExternal, index, handle, move); });
}

// A move here goes to the end: 5 in the group 5, 7, 9 gives 7, 9, 5. If it is last already,
// nothing is locked or changed.
int YrHelper::PushbackGroupUnique(unsigned int field, YrHandle handle, bool move) {
  return Forward(pimpl_,
                 [&](Pimpl& p) { return p.PushbackGroupUnique(field, kExternal, handle, move); });
}

// The access object takes the count by reference but only reads it: it gets this copy.
int YrHelper::AddToGroup(unsigned int field, YrHandle* handles, unsigned int count) {
  // Handles already listed stay in place: adding 7, 9 to the group 5, 7 appends only 9. A null
  // list is accepted only with a count of 0.
  return Forward(pimpl_, [&](Pimpl& p) { return p.AddToGroup(field, kExternal, handles, count); });
}

// Takes out the first occurrence of each listed index: erasing 9, 5 from 5, 7, 9, 5 removes
// positions 2 and 0 and leaves 7, 5. Indices that the group lacks are ignored, and no reference is
// given back.
int YrHelper::EraseFromGroup(unsigned int field, YrHandle* handles, unsigned int count) {
  return Forward(pimpl_,
                 [&](Pimpl& p) { return p.EraseFromGroup(field, kExternal, handles, count); });
}

int YrHelper::InsertInData(unsigned int field, unsigned int pos, YrData<char> bytes) {
  return Forward(pimpl_, [&](Pimpl& p) { return p.InsertInData(field, kExternal, pos, bytes); });
}

int YrHelper::EraseInData(unsigned int field, unsigned int pos, unsigned int count) {
  return Forward(pimpl_, [&](Pimpl& p) { return p.EraseInData(field, kExternal, pos, count); });
}

int YrHelper::PushbackInData(unsigned int field, YrData<char> bytes) {
  return Forward(pimpl_, [&](Pimpl& p) { return p.PushbackInData(field, kExternal, bytes); });
}

int YrHelper::PopbackInData(unsigned int field, unsigned int count) {
  return Forward(pimpl_, [&](Pimpl& p) { return p.PopbackInData(field, kExternal, count); });
}

// `index` picks the group element and `pos` the place within its bytes. Both are unsigned int, so
// swapping them would still compile; the order here has to match the access object's.
int YrHelper::InsertInGroupData(unsigned int field, unsigned int index, unsigned int pos,
                                YrData<char> bytes) {
  return Forward(
      pimpl_, [&](Pimpl& p) { return p.InsertInGroupData(field, kExternal, index, pos, bytes); });
}

int YrHelper::EraseInGroupData(unsigned int field, unsigned int index, unsigned int pos,
                               unsigned int count) {
  return Forward(pimpl_,
                 [&](Pimpl& p) { return p.EraseInGroupData(field, kExternal, index, pos, count); });
}

int YrHelper::PushbackInGroupData(unsigned int field, unsigned int index, YrData<char> bytes) {
  return Forward(pimpl_,
                 [&](Pimpl& p) { return p.PushbackInGroupData(field, kExternal, index, bytes); });
}

int YrHelper::PopbackInGroupData(unsigned int field, unsigned int index, unsigned int count) {
  return Forward(pimpl_,
                 [&](Pimpl& p) { return p.PopbackInGroupData(field, kExternal, index, count); });
}

// False also stands for a missing access object.
bool YrHelper::IsHandleField(unsigned int field) {
  return Forward(pimpl_, [&](Pimpl& p) { return p.IsHandleField(field, kExternal); });
}

bool YrHelper::IsGroupHandleField(unsigned int field) {
  return Forward(pimpl_, [&](Pimpl& p) { return p.IsGroupHandleField(field, kExternal); });
}

// The guard stays the caller's and only its instance is passed on. Instance is called inside the
// forwarded call, so it is not reached without an access object, and an exception from it becomes
// -1 like any other. The other members that take a guard rely on the same order.
int YrHelper::MoveGetFromGroup(YrHeplerMoveGuard& guard, unsigned int field, unsigned int index,
                               YrHandle& out) {
  return Forward(pimpl_, [&](Pimpl& p) {
    return p.MoveGetFromGroup(guard.Instance(), field, kExternal, index, out);
  });
}

int YrHelper::MoveGetFromValue(YrHeplerMoveGuard& guard, unsigned int field, YrHandle& out) {
  return Forward(pimpl_, [&](Pimpl& p) {
    return p.MoveGetFromValue(guard.Instance(), field, kExternal, out);
  });
}

int YrHelper::MoveInsertToGroup(YrHeplerMoveGuard& guard, unsigned int field, unsigned int index,
                                YrHandle handle) {
  return Forward(pimpl_, [&](Pimpl& p) {
    return p.MoveInsertToGroup(guard.Instance(), field, kExternal, index, handle);
  });
}

int YrHelper::MovePushbackToGroup(YrHeplerMoveGuard& guard, unsigned int field,
                                  YrHandle handle) {
  return Forward(pimpl_, [&](Pimpl& p) {
    return p.MovePushbackToGroup(guard.Instance(), field, kExternal, handle);
  });
}

int YrHelper::MoveSetToValue(YrHeplerMoveGuard& guard, unsigned int field, YrHandle handle) {
  return Forward(pimpl_, [&](Pimpl& p) {
    return p.MoveSetToValue(guard.Instance(), field, kExternal, handle);
  });
}

// The members without a choice of store, each forwarded unchanged.
#define YRDB_FORWARD(Result, Name, qualifier)                  \
  Result YrHelper::Name() qualifier {                          \
    return Forward(pimpl_, [](Pimpl& p) { return p.Name(); }); \
  }
// An empty last argument makes the member non-const, as for Save and Delete. A const member can
// still call non-const ones of the access object, since the constness of pimpl_ does not extend to
// what it points to. Name serves both classes, so its spelling, as in IsDispayable, has to agree
// in both.
YRDB_FORWARD(YrHandle, Handle, const)
YRDB_FORWARD(unsigned int, Module, const)
YRDB_FORWARD(unsigned int, Type, const)
YRDB_FORWARD(unsigned short, Version, const)
YRDB_FORWARD(unsigned short, LastVersion, const)
YRDB_FORWARD(int, UpdateLastVersion, )
YRDB_FORWARD(int, WriteTimestamp, )
YRDB_FORWARD(int, Refer, const)
YRDB_FORWARD(bool, IsCopyable, const)
YRDB_FORWARD(bool, IsReferable, const)
YRDB_FORWARD(bool, IsGlobalReferable, const)
YRDB_FORWARD(bool, IsAutoReferable, const)
YRDB_FORWARD(bool, IsEnable, const)
YRDB_FORWARD(bool, IsValid, const)
YRDB_FORWARD(bool, IsDispayable, const)
YRDB_FORWARD(YrHandle, Save, )
YRDB_FORWARD(YrHandle, Copy, )
YRDB_FORWARD(int, Delete, )
#undef YRDB_FORWARD

#define YRDB_FORWARD_WITH(Result, Name, Argument, qualifier)            \
  Result YrHelper::Name(Argument argument) qualifier {                  \
    return Forward(pimpl_, [&](Pimpl& p) { return p.Name(argument); }); \
  }
YRDB_FORWARD_WITH(int, ReadName, YrData<char>&, const)
YRDB_FORWARD_WITH(int, WriteName, YrData<char>, )
YRDB_FORWARD_WITH(int, ReadTimestamp, unsigned int&, const)
YRDB_FORWARD_WITH(bool, SetAutoReferable, bool, )
YRDB_FORWARD_WITH(int, SetEnable, bool, )
YRDB_FORWARD_WITH(int, SetValid, bool, )
YRDB_FORWARD_WITH(int, SetDisplayable, bool, )
#undef YRDB_FORWARD_WITH

}  // namespace TALVOR::KIVAN::DB
