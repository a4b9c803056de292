// YrHelper: how a module works on one entity, through the fields that the entity's type registers.
// It forwards every call to its access object, YrHelper::YrHelperPimpl ("yrdb/helper_pimpl.h"),
// which a perceiver is handed and whose comments give each member's contract.

#pragma once

#include <memory>

#include "yrdb/export.h"
#include "yrdb/types.h"

namespace TALVOR::KIVAN::DB {

class YrHeplerMoveGuard;

// Each member is the access object's member of the same name, on the external field store: the
// fields that the type registers. The internal fields are reached only through the members for the
// name, the timestamp, the flags and the refer count. Results, reports and failures are the access
// object's own; an access object that could not be made (memory ran out) fails every member as
// one that is not open does, without a report, and no exception leaves a member.
class YRDB_EXPORT YrHelper {
 public:
  class YrHelperPimpl;

  // A new object of the registered type, free until it is saved; the version is not used.
  YrHelper(unsigned int module, unsigned int type, unsigned short version);
  // The stored entity that the handle names.
  explicit YrHelper(YrHandle handle);

  YrHelper(const YrHelper&) = delete;
  YrHelper& operator=(const YrHelper&) = delete;

  // Closes the object as the access object's destructor does.
  ~YrHelper();

  // The families over the thirteen kinds: a single field, and an element, all elements, an
  // overwrite, an insert before `index` and an append of a group. ReadGroupAll's `count` brings the
  // capacity of `out` and takes back the element count, 0 on every failure.
  // clang-format off
#define YRDB_HELPER_KIND_FAMILIES(T)                                       \
  int Read(unsigned int field, T& out) const;                              \
  int Write(unsigned int field, T value);                                  \
  int ReadGroup(unsigned int field, unsigned int index, T& out) const;     \
  int ReadGroupAll(unsigned int field, T* out, unsigned int& count) const; \
  int WriteGroup(unsigned int field, unsigned int index, T value);         \
  int InsertGroup(unsigned int field, unsigned int index, T value);        \
  int PushbackGroup(unsigned int field, T value);
  YRDB_HELPER_KIND_FAMILIES(char)
  YRDB_HELPER_KIND_FAMILIES(unsigned char)
  YRDB_HELPER_KIND_FAMILIES(short)
  YRDB_HELPER_KIND_FAMILIES(unsigned short)
  YRDB_HELPER_KIND_FAMILIES(int)
  YRDB_HELPER_KIND_FAMILIES(unsigned int)
  YRDB_HELPER_KIND_FAMILIES(float)
  YRDB_HELPER_KIND_FAMILIES(double)
  YRDB_HELPER_KIND_FAMILIES(YrData<char>)
  YRDB_HELPER_KIND_FAMILIES(YrHandle)
  YRDB_HELPER_KIND_FAMILIES(long long)
  YRDB_HELPER_KIND_FAMILIES(unsigned long long)
  YRDB_HELPER_KIND_FAMILIES(bool)
#undef YRDB_HELPER_KIND_FAMILIES
  // clang-format on

  // ---- Groups of any kind
  int ReadGroupSize(unsigned int field, unsigned int& size) const;
  int PopbackGroup(unsigned int field);
  int EraseGroup(unsigned int field, unsigned int index);
  int ClearGroup(unsigned int field);

  // ---- Groups of handles as lists of distinct objects. `count` is the caller's, never written.
  int InsertGroupUnique(unsigned int field, unsigned int index, YrHandle handle, bool move);
  int PushbackGroupUnique(unsigned int field, YrHandle handle, bool move);
  int AddToGroup(unsigned int field, YrHandle* handles, unsigned int count);
  int EraseFromGroup(unsigned int field, YrHandle* handles, unsigned int count);

  // ---- Edits inside byte data: a byte-data field, or element `index` of a group of byte data.
  int InsertInData(unsigned int field, unsigned int pos, YrData<char> bytes);
  int EraseInData(unsigned int field, unsigned int pos, unsigned int count);
  int PushbackInData(unsigned int field, YrData<char> bytes);
  int PopbackInData(unsigned int field, unsigned int count);
  int InsertInGroupData(unsigned int field, unsigned int index, unsigned int pos,
                        YrData<char> bytes);
  int EraseInGroupData(unsigned int field, unsigned int index, unsigned int pos,
                       unsigned int count);
  int PushbackInGroupData(unsigned int field, unsigned int index, YrData<char> bytes);
  int PopbackInGroupData(unsigned int field, unsigned int index, unsigned int count);

  // Whether the field is a single handle, or a group of handles.
  bool IsHandleField(unsigned int field);
  bool IsGroupHandleField(unsigned int field);

  // Moves of a handle between handle fields with no refer-count change, under the guard.
  int MoveGetFromGroup(YrHeplerMoveGuard& guard, unsigned int field, unsigned int index,
                       YrHandle& out);
  int MoveGetFromValue(YrHeplerMoveGuard& guard, unsigned int field, YrHandle& out);
  int MoveInsertToGroup(YrHeplerMoveGuard& guard, unsigned int field, unsigned int index,
                        YrHandle handle);
  int MovePushbackToGroup(YrHeplerMoveGuard& guard, unsigned int field, YrHandle handle);
  int MoveSetToValue(YrHeplerMoveGuard& guard, unsigned int field, YrHandle handle);

  // ---- The object: the invalid handle, 0xFFFFFFFF and 65535 while unknown.
  YrHandle Handle() const;
  unsigned int Module() const;
  unsigned int Type() const;
  unsigned short Version() const;
  unsigned short LastVersion() const;
  int UpdateLastVersion();

  // ---- Name, timestamp and refer count
  int ReadName(YrData<char>& out) const;  // A view, valid until the name changes.
  int WriteName(YrData<char> name);
  int ReadTimestamp(unsigned int& out) const;
  int WriteTimestamp();
  int Refer() const;

  // ---- Flags
  bool IsCopyable() const;
  bool IsReferable() const;
  bool IsGlobalReferable() const;
  bool IsAutoReferable() const;
  bool IsEnable() const;
  bool IsValid() const;
  bool IsDispayable() const;
  bool SetAutoReferable(bool on);  // Only before the first save.
  int SetEnable(bool on);
  int SetValid(bool on);
  int SetDisplayable(bool on);

  // ---- The entity in the part
  YrHandle Save();
  YrHandle Copy();
  int Delete();

 private:
  std::unique_ptr<YrHelperPimpl> pimpl_;  // Null only when memory ran out.
};

}  // namespace TALVOR::KIVAN::DB
