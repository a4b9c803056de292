// The access object of one task of the part: its fields, its lists of entities by type and of host
// geometry by key, its name, and making, copying and deleting it.

#pragma once

#include <memory>

#include "yrdb/export.h"
#include "yrdb/types.h"

namespace TALVOR::KIVAN::DB {
namespace detail {
struct YrTaskRecord;
}

// Opens a stored task, or makes a new one that stays free until Save. Results are 0 or -1. A
// failure of the task itself is reported (index, 0, 2): one "Db error" line and -1, or 0 without a
// line while the user holds Escape. A failure of a field operation is the store's result. Changes
// take no lock and tell no perceiver, so a perceiver may make them.
//
// `external` picks the field store; every access demands the field's exact kind. Byte data comes
// out as a copy that this helper owns and keeps valid until it is destroyed or Delete runs; an
// empty value is {null, 0}. Only the index word of a handle passed in is used.
class YRDB_EXPORT YrTaskHelper {
 public:
  explicit YrTaskHelper(YrHandle task);  // Reports when the handle names no task.
  YrTaskHelper();                        // A new task, not yet part of the part.
  YrTaskHelper(const YrTaskHelper&) = delete;
  YrTaskHelper& operator=(const YrTaskHelper&) = delete;
  ~YrTaskHelper();  // A new task that was never saved is destroyed.

  // {index, -1, -1, -1}; the invalid handle for a task that is not saved.
  YrHandle Handle() const;

  // ---- Fields

  // Whether the store has a field of any shape under the id. False, after a report, without data.
  bool HasAttach(unsigned int field, bool external) const;

  // A byte-data field that the store lacks reads as {null, 0} and 0, without a report.
  int ReadAttach(unsigned int field, bool external, bool& value) const;
  int ReadAttach(unsigned int field, bool external, char& value) const;
  int ReadAttach(unsigned int field, bool external, unsigned char& value) const;
  int ReadAttach(unsigned int field, bool external, short& value) const;
  int ReadAttach(unsigned int field, bool external, unsigned short& value) const;
  int ReadAttach(unsigned int field, bool external, int& value) const;
  int ReadAttach(unsigned int field, bool external, unsigned int& value) const;
  int ReadAttach(unsigned int field, bool external, float& value) const;
  int ReadAttach(unsigned int field, bool external, double& value) const;
  int ReadAttach(unsigned int field, bool external, long long& value) const;
  int ReadAttach(unsigned int field, bool external, unsigned long long& value) const;
  int ReadAttach(unsigned int field, bool external, YrData<char>& value) const;

  // Only tests that element `index` exists with this kind: the value is a copy, and stays as the
  // caller passed it.
  int ReadAttachGroup(unsigned int field, unsigned int index, bool external, bool value) const;
  int ReadAttachGroup(unsigned int field, unsigned int index, bool external, char value) const;
  int ReadAttachGroup(unsigned int field, unsigned int index, bool external,
                      unsigned char value) const;
  int ReadAttachGroup(unsigned int field, unsigned int index, bool external, short value) const;
  int ReadAttachGroup(unsigned int field, unsigned int index, bool external,
                      unsigned short value) const;
  int ReadAttachGroup(unsigned int field, unsigned int index, bool external, int value) const;
  int ReadAttachGroup(unsigned int field, unsigned int index, bool external,
                      unsigned int value) const;
  int ReadAttachGroup(unsigned int field, unsigned int index, bool external, float value) const;
  int ReadAttachGroup(unsigned int field, unsigned int index, bool external, double value) const;
  int ReadAttachGroup(unsigned int field, unsigned int index, bool external, long long value) const;
  int ReadAttachGroup(unsigned int field, unsigned int index, bool external,
                      unsigned long long value) const;
  int ReadAttachGroup(unsigned int field, unsigned int index, bool external,
                      YrData<char> value) const;

  // Adds a single field when the store lacks the id. Bytes are stored as given.
  int WriteAttach(unsigned int field, bool external, bool value);
  int WriteAttach(unsigned int field, bool external, char value);
  int WriteAttach(unsigned int field, bool external, unsigned char value);
  int WriteAttach(unsigned int field, bool external, short value);
  int WriteAttach(unsigned int field, bool external, unsigned short value);
  int WriteAttach(unsigned int field, bool external, int value);
  int WriteAttach(unsigned int field, bool external, unsigned int value);
  int WriteAttach(unsigned int field, bool external, float value);
  int WriteAttach(unsigned int field, bool external, double value);
  int WriteAttach(unsigned int field, bool external, long long value);
  int WriteAttach(unsigned int field, bool external, unsigned long long value);
  int WriteAttach(unsigned int field, bool external, YrData<char> value);

  // Overwrites an element of a group that exists.
  int WriteAttachGroup(unsigned int field, unsigned int index, bool external, bool value);
  int WriteAttachGroup(unsigned int field, unsigned int index, bool external, char value);
  int WriteAttachGroup(unsigned int field, unsigned int index, bool external, unsigned char value);
  int WriteAttachGroup(unsigned int field, unsigned int index, bool external, short value);
  int WriteAttachGroup(unsigned int field, unsigned int index, bool external, unsigned short value);
  int WriteAttachGroup(unsigned int field, unsigned int index, bool external, int value);
  int WriteAttachGroup(unsigned int field, unsigned int index, bool external, unsigned int value);
  int WriteAttachGroup(unsigned int field, unsigned int index, bool external, float value);
  int WriteAttachGroup(unsigned int field, unsigned int index, bool external, double value);
  int WriteAttachGroup(unsigned int field, unsigned int index, bool external, long long value);
  int WriteAttachGroup(unsigned int field, unsigned int index, bool external,
                       unsigned long long value);
  int WriteAttachGroup(unsigned int field, unsigned int index, bool external, YrData<char> value);

  // Appends to a group, or adds a group of this one value when the store lacks the id.
  int AppendAttachGroup(unsigned int field, bool external, bool value) const;
  int AppendAttachGroup(unsigned int field, bool external, char value) const;
  int AppendAttachGroup(unsigned int field, bool external, unsigned char value) const;
  int AppendAttachGroup(unsigned int field, bool external, short value) const;
  int AppendAttachGroup(unsigned int field, bool external, unsigned short value) const;
  int AppendAttachGroup(unsigned int field, bool external, int value) const;
  int AppendAttachGroup(unsigned int field, bool external, unsigned int value) const;
  int AppendAttachGroup(unsigned int field, bool external, float value) const;
  int AppendAttachGroup(unsigned int field, bool external, double value) const;
  int AppendAttachGroup(unsigned int field, bool external, long long value) const;
  int AppendAttachGroup(unsigned int field, bool external, unsigned long long value) const;
  int AppendAttachGroup(unsigned int field, bool external, YrData<char> value) const;

  int DeleteAttachGroup(unsigned int field, bool external, unsigned int pos);

  // ---- Lists

  // Files an entity in the task's list of its own type.
  int AddObject(YrHandle object);
  // Files a host object, one that this library does not make, in the geometry list of `key`.
  int AddGeom(unsigned int key, YrHandle geometry);

  // `count` brings the number of handles that `out` has room for, and takes back the number
  // written. A list longer than that, or a null `out` with a count, is reported and nothing is
  // written.
  int ReadAllObjects(unsigned int module, unsigned int type, YrHandle* out,
                     unsigned int& count) const;
  // 0xFFFFFFFF, without a report, when the task has no data.
  unsigned int ReadObjectSize(unsigned int module, unsigned int type) const;

  // ---- Name: a view of the stored bytes, valid until they change.

  int ReadName(YrData<char>& name) const;
  int WriteName(YrData<char> name);  // Stores one NUL after the bytes, unless they end with one.

  // ---- Solver preferences: a type and a format for the solver's input and for its output, bytes
  // that belong to the modules. Each is stored as a JSON text in which both values end with one
  // NUL; a null pointer counts as no bytes.

  // The result of the field write; the text is built first.
  int WriteSolverInputPreference(YrData<char> type, YrData<char> format);
  int WriteSolverOutputPreference(YrData<char> type, YrData<char> format);

  // Each output is its stored string up to the first NUL, plus one NUL, in a copy that this helper
  // owns; {null, 0} when the preference was never written or has no such string member. The
  // outputs are cleared first; a task without data and a stored text that is no JSON are reported.
  int ReadSolverInputPreference(YrData<char>& type, YrData<char>& format);
  int ReadSolverOutputPreference(YrData<char>& type, YrData<char>& format);

  // ---- The task in the part

  // Makes a new task a block of the part and files it in the root's task list: its handle, or the
  // invalid handle when either fails. A saved task's handle comes back and nothing changes.
  YrHandle Save();

  // Copies a saved task, with what the host's net copy takes along, and files the copy in the
  // root's task list: the copy's handle, or the invalid handle. This helper stays on the original.
  YrHandle Copy();

  // Deletes a saved task and keeps the root's active position inside the task list. Afterwards
  // this helper has no data, and the byte data that it handed out is freed.
  int Delete();

 private:
  std::unique_ptr<detail::YrTaskRecord> record_;  // Null only when memory ran out.
};

}  // namespace TALVOR::KIVAN::DB
