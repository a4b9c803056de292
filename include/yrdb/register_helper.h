// How a module describes its entity types: YrRegisterHelper registers a type with its fields and
// their defaults, and YrReviserHelper adds what a later version of the type brings.

#pragma once

#include <memory>

#include "yrdb/export.h"
#include "yrdb/types.h"

namespace TALVOR::KIVAN::DB {
namespace detail {

struct YrRegisterHelperPimpl;

// The members that the two helpers have in common. A helper that has run out of memory fails in
// Register or Revise; it never files a description with a piece missing.
class YRDB_EXPORT YrTypeDescription {
 public:
  YrTypeDescription(const YrTypeDescription&) = delete;
  YrTypeDescription& operator=(const YrTypeDescription&) = delete;

  // All three are 0 until set.
  void SetModule(unsigned int module);
  void SetType(unsigned int type);
  void SetVersion(unsigned short version);

  // The name that new entities of the type get. Null is the empty name.
  void SetName(const char* name);

  // A single field of the value's kind, with that default. Adding an id again replaces it.
  bool AddField(unsigned int id, char value);
  bool AddField(unsigned int id, unsigned char value);
  bool AddField(unsigned int id, short value);
  bool AddField(unsigned int id, unsigned short value);
  bool AddField(unsigned int id, int value);
  bool AddField(unsigned int id, unsigned int value);
  bool AddField(unsigned int id, long long value);
  bool AddField(unsigned int id, unsigned long long value);
  bool AddField(unsigned int id, float value);
  bool AddField(unsigned int id, double value);
  bool AddField(unsigned int id, bool value);
  bool AddField(unsigned int id, YrData<char> value);

  // A group field of the value's kind. It starts empty.
  bool AddGroupField(unsigned int id, char value);
  bool AddGroupField(unsigned int id, unsigned char value);
  bool AddGroupField(unsigned int id, short value);
  bool AddGroupField(unsigned int id, unsigned short value);
  bool AddGroupField(unsigned int id, int value);
  bool AddGroupField(unsigned int id, unsigned int value);
  bool AddGroupField(unsigned int id, long long value);
  bool AddGroupField(unsigned int id, unsigned long long value);
  bool AddGroupField(unsigned int id, float value);
  bool AddGroupField(unsigned int id, double value);
  bool AddGroupField(unsigned int id, bool value);

  // A field by its kind alone: the default is zero, no bytes or the invalid handle. False for an
  // invalid kind.
  bool AddField(unsigned int id, YrType kind);
  bool AddGroupField(unsigned int id, YrType kind);

  // A text or any other pointer would silently become a bool. Pass YrData<char>.
  bool AddField(unsigned int id, const void* pointer) = delete;
  bool AddGroupField(unsigned int id, const void* pointer) = delete;

 protected:
  YrTypeDescription();
  ~YrTypeDescription();

  std::unique_ptr<YrRegisterHelperPimpl> pimpl_;
};

}  // namespace detail

class YRDB_EXPORT YrRegisterHelper : public detail::YrTypeDescription {
 public:
  YrRegisterHelper();
  ~YrRegisterHelper();

  // A type starts as copyable, and as neither referable nor globally referable.
  void SetCopyable(bool on);
  void SetReferable(bool on);
  void SetGlobalReferable(bool on);

  unsigned int Module() const;
  unsigned int Type() const;

  // Files a copy of the description. A type that is registered again keeps its first description,
  // but its new entities get the higher of the versions. False for the root and the task type.
  bool Register();
};

class YRDB_EXPORT YrReviserHelper : public detail::YrTypeDescription {
 public:
  YrReviserHelper();
  ~YrReviserHelper();

  // Raises the type to this version, with the name if one was set and the fields it lacks; a
  // version that is not above the type's changes nothing. False while the type is not registered:
  // the revision then waits for the registration.
  bool Revise();
};

}  // namespace TALVOR::KIVAN::DB
