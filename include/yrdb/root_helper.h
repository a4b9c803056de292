// The access object of the root of the active part: its fields, its lists of objects by type (the
// task list among them), the active task, its name and the product version that made it.

#pragma once

#include <memory>

#include "yrdb/export.h"
#include "yrdb/types.h"

namespace TALVOR::KIVAN::DB {
namespace detail {
struct YrRootRecord;
}

// Finds the root of the active part; in the CAE environment it makes one when there is none.
// Results are 0 or -1. A failure of the root itself is reported (index, 0, 1): one "Db error"
// line and -1, or 0 without a line while the user holds Escape. A failure of a field operation is
// the store's result. Changes take no lock and tell no perceiver, so a perceiver may make them.
//
// `external` picks the field store; every access demands the field's exact kind. Byte data comes
// out as a copy that this helper owns and keeps valid until it is destroyed; {null, 0} when empty.
class YRDB_EXPORT YrRootHelper {
 public:
  YrRootHelper();
  YrRootHelper(const YrRootHelper&) = delete;
  YrRootHelper& operator=(const YrRootHelper&) = delete;
  ~YrRootHelper();

  // Whether a root was found or made; it may still have failed to open.
  explicit operator bool() const;

  // Files the object in the root's list of its own type; a task lands in the task list.
  int AddObject(YrHandle object);
  int AddTask(YrHandle task);

  // ---- Fields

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

  int ReadAttachGroup(unsigned int field, unsigned int index, bool external, bool& value) const;
  int ReadAttachGroup(unsigned int field, unsigned int index, bool external, char& value) const;
  int ReadAttachGroup(unsigned int field, unsigned int index, bool external,
                      unsigned char& value) const;
  int ReadAttachGroup(unsigned int field, unsigned int index, bool external, short& value) const;
  int ReadAttachGroup(unsigned int field, unsigned int index, bool external,
                      unsigned short& value) const;
  int ReadAttachGroup(unsigned int field, unsigned int index, bool external, int& value) const;
  int ReadAttachGroup(unsigned int field, unsigned int index, bool external,
                      unsigned int& value) const;
  int ReadAttachGroup(unsigned int field, unsigned int index, bool external, float& value) const;
  int ReadAttachGroup(unsigned int field, unsigned int index, bool external, double& value) const;
  int ReadAttachGroup(unsigned int field, unsigned int index, bool external,
                      long long& value) const;
  int ReadAttachGroup(unsigned int field, unsigned int index, bool external,
                      unsigned long long& value) const;
  int ReadAttachGroup(unsigned int field, unsigned int index, bool external,
                      YrData<char>& value) const;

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

  // ---- Object lists. `count` brings the number of handles that `out` has room for, and takes
  // back the number written. A list longer than that is reported and nothing is written.

  int ReadAllTasks(YrHandle* out, unsigned int& count);
  int ReadAllObjects(unsigned int module, unsigned int type, YrHandle* out, unsigned int& count);
  unsigned int ReadTaskSize();
  unsigned int ReadObjectSize(unsigned int module, unsigned int type);

  // ---- The active task: -1, or the invalid handle, for none.

  int ReadActiveTask(int& position) const;
  int ReadActiveTask(YrHandle& task) const;
  // A position negative as a signed number makes none active; one beyond the list fails.
  int WriteActiveTask(unsigned int position);
  int WriteActiveTask(YrHandle task);

  // ---- Name and version: views of the stored bytes, valid until they change.

  int ReadName(YrData<char>& name) const;
  int WriteName(YrData<char> name);  // Stores one NUL after the bytes, unless they end with one.
  int ReadVersionNumCreated(YrData<char>& version) const;

 private:
  std::unique_ptr<detail::YrRootRecord> record_;  // Null only when memory ran out.
};

}  // namespace TALVOR::KIVAN::DB
