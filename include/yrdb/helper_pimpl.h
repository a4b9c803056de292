// The access object for one entity: a new object of a registered type, or a stored entity opened
// by its handle. YrHelper forwards to it; perceivers are handed the one that makes a change.

#pragma once

#include <memory>

#include "yrdb/export.h"
#include "yrdb/helper.h"
#include "yrdb/types.h"

namespace TALVOR::KIVAN::DB {
namespace detail {
struct YrHelperRecord;
}

class YrEntityHeplerMoveGuardPr;

// Results are 0 or -1, unless a member says otherwise. A failure that is reported shows one
// "Db error" line and answers -1, or 0 without a line while the user holds Escape: preset what a
// read is to fill, and treat a 0 that left it unset as a failure.
//
// `external` picks the field store: true the fields that the type registers, false the internal
// fields. Every access demands the field's exact kind; nothing converts.
//
// Changes are locked writes: they fail at once while this entity is being written (also from a
// perceiver or the host's touch of it) and while the perceivers of any entity are being told of a
// write, with a report except where a member says that it shows nothing. Reads take no lock.
class YRDB_EXPORT YrHelper::YrHelperPimpl {
 public:
  // A new object of the registered type, free until it is saved; the version is not used. Without
  // a registered type the object is not open, and every member fails.
  YrHelperPimpl(unsigned int module, unsigned int type, unsigned short version);

  // The stored entity that the handle names. Reports when there is none.
  explicit YrHelperPimpl(YrHandle handle);

  YrHelperPimpl(const YrHelperPimpl&) = delete;
  YrHelperPimpl& operator=(const YrHelperPimpl&) = delete;

  // Tells the perceivers of the release, open or not; a free object that was never saved is
  // destroyed. Byte data that reads handed out is freed now.
  ~YrHelperPimpl();

  // The handle as given, field and owner words included; the invalid handle while not open.
  YrHandle Handle() const;
  // 0xFFFFFFFF while unknown.
  unsigned int Module() const;
  unsigned int Type() const;
  unsigned short Version() const;  // 65535 without data.

  // ---- Single fields

  // A handle comes out as {stored index, -1, field, this entity's index}. Byte data comes out as a
  // copy that this access object owns and keeps valid until it is destroyed; an empty value is
  // {null, 0}.
  int Read(unsigned int field, bool external, char& out) const;
  int Read(unsigned int field, bool external, unsigned char& out) const;
  int Read(unsigned int field, bool external, short& out) const;
  int Read(unsigned int field, bool external, unsigned short& out) const;
  int Read(unsigned int field, bool external, int& out) const;
  int Read(unsigned int field, bool external, unsigned int& out) const;
  int Read(unsigned int field, bool external, float& out) const;
  int Read(unsigned int field, bool external, double& out) const;
  int Read(unsigned int field, bool external, long long& out) const;
  int Read(unsigned int field, bool external, unsigned long long& out) const;
  int Read(unsigned int field, bool external, bool& out) const;
  int Read(unsigned int field, bool external, YrHandle& out) const;
  int Read(unsigned int field, bool external, YrData<char>& out) const;

  // Overwrites a field that exists. Only the index word of a handle is stored; the new object gains
  // a reference and the old one loses its, which deletes it when that was its last.
  int Write(unsigned int field, bool external, char value);
  int Write(unsigned int field, bool external, unsigned char value);
  int Write(unsigned int field, bool external, short value);
  int Write(unsigned int field, bool external, unsigned short value);
  int Write(unsigned int field, bool external, int value);
  int Write(unsigned int field, bool external, unsigned int value);
  int Write(unsigned int field, bool external, float value);
  int Write(unsigned int field, bool external, double value);
  int Write(unsigned int field, bool external, long long value);
  int Write(unsigned int field, bool external, unsigned long long value);
  int Write(unsigned int field, bool external, bool value);
  int Write(unsigned int field, bool external, YrHandle value);
  int Write(unsigned int field, bool external, YrData<char> value);

  // Without the field, `out` is set to the fallback and the result is 0; for char it is -1.
  // Nothing is reported.
  int AutoRead(unsigned int field, bool external, char& out, char fallback) const;
  int AutoRead(unsigned int field, bool external, unsigned char& out, unsigned char fallback) const;
  int AutoRead(unsigned int field, bool external, short& out, short fallback) const;
  int AutoRead(unsigned int field, bool external, unsigned short& out,
               unsigned short fallback) const;
  int AutoRead(unsigned int field, bool external, int& out, int fallback) const;
  int AutoRead(unsigned int field, bool external, unsigned int& out, unsigned int fallback) const;
  int AutoRead(unsigned int field, bool external, float& out, float fallback) const;
  int AutoRead(unsigned int field, bool external, double& out, double fallback) const;
  int AutoRead(unsigned int field, bool external, long long& out, long long fallback) const;
  int AutoRead(unsigned int field, bool external, unsigned long long& out,
               unsigned long long fallback) const;
  int AutoRead(unsigned int field, bool external, bool& out, bool fallback) const;

  // Overwrites the field, or adds it with the value. Nothing is reported.
  int AutoWrite(unsigned int field, bool external, char value);
  int AutoWrite(unsigned int field, bool external, unsigned char value);
  int AutoWrite(unsigned int field, bool external, short value);
  int AutoWrite(unsigned int field, bool external, unsigned short value);
  int AutoWrite(unsigned int field, bool external, int value);
  int AutoWrite(unsigned int field, bool external, unsigned int value);
  int AutoWrite(unsigned int field, bool external, float value);
  int AutoWrite(unsigned int field, bool external, double value);
  int AutoWrite(unsigned int field, bool external, long long value);
  int AutoWrite(unsigned int field, bool external, unsigned long long value);
  int AutoWrite(unsigned int field, bool external, bool value);

  // Whether the field is a single handle, or a group of handles.
  bool IsHandleField(unsigned int field, bool external) const;
  bool IsGroupHandleField(unsigned int field, bool external) const;

  // ---- Groups

  // Elements come out as single fields do: a handle as {stored index, -1, field, this entity's
  // index}, byte data as a copy that this access object keeps until it is destroyed. A failed read
  // leaves `value` alone.
  int ReadGroup(unsigned int field, bool external, unsigned int index, char& value) const;
  int ReadGroup(unsigned int field, bool external, unsigned int index, unsigned char& value) const;
  int ReadGroup(unsigned int field, bool external, unsigned int index, short& value) const;
  int ReadGroup(unsigned int field, bool external, unsigned int index, unsigned short& value) const;
  int ReadGroup(unsigned int field, bool external, unsigned int index, int& value) const;
  int ReadGroup(unsigned int field, bool external, unsigned int index, unsigned int& value) const;
  int ReadGroup(unsigned int field, bool external, unsigned int index, float& value) const;
  int ReadGroup(unsigned int field, bool external, unsigned int index, double& value) const;
  int ReadGroup(unsigned int field, bool external, unsigned int index, long long& value) const;
  int ReadGroup(unsigned int field, bool external, unsigned int index,
                unsigned long long& value) const;
  int ReadGroup(unsigned int field, bool external, unsigned int index, bool& value) const;
  int ReadGroup(unsigned int field, bool external, unsigned int index, YrHandle& value) const;
  int ReadGroup(unsigned int field, bool external, unsigned int index, YrData<char>& value) const;

  // Copies every element into values[0..count-1] and sets `count` to their number; a bool is one
  // byte, 0 or 1. `count` comes in as the capacity of `values`, which may be null only for 0. A
  // capacity below the element count is reported and copies nothing; on every failure `count` is
  // set to 0, so that a 0 under Escape never passes for elements that were not copied.
  int ReadGroupAll(unsigned int field, bool external, char* values, unsigned int& count) const;
  int ReadGroupAll(unsigned int field, bool external, unsigned char* values,
                   unsigned int& count) const;
  int ReadGroupAll(unsigned int field, bool external, short* values, unsigned int& count) const;
  int ReadGroupAll(unsigned int field, bool external, unsigned short* values,
                   unsigned int& count) const;
  int ReadGroupAll(unsigned int field, bool external, int* values, unsigned int& count) const;
  int ReadGroupAll(unsigned int field, bool external, unsigned int* values,
                   unsigned int& count) const;
  int ReadGroupAll(unsigned int field, bool external, float* values, unsigned int& count) const;
  int ReadGroupAll(unsigned int field, bool external, double* values, unsigned int& count) const;
  int ReadGroupAll(unsigned int field, bool external, long long* values, unsigned int& count) const;
  int ReadGroupAll(unsigned int field, bool external, unsigned long long* values,
                   unsigned int& count) const;
  int ReadGroupAll(unsigned int field, bool external, bool* values, unsigned int& count) const;
  int ReadGroupAll(unsigned int field, bool external, YrHandle* values, unsigned int& count) const;
  int ReadGroupAll(unsigned int field, bool external, YrData<char>* values,
                   unsigned int& count) const;

  // The element count, of a group of any kind. Reported by the store alone.
  int ReadGroupSize(unsigned int field, bool external, unsigned int& size) const;

  // Overwrites element `index`, inserts before the existing element `pos` (never appends), or
  // appends. A handle stored gains its object a reference; one overwritten gives its reference
  // back, which deletes the object at its last. A reference refused stores nothing, and one whose
  // store step is refused is taken back. Failures of the store itself are not reported.
  int WriteGroup(unsigned int field, bool external, unsigned int index, char value);
  int WriteGroup(unsigned int field, bool external, unsigned int index, unsigned char value);
  int WriteGroup(unsigned int field, bool external, unsigned int index, short value);
  int WriteGroup(unsigned int field, bool external, unsigned int index, unsigned short value);
  int WriteGroup(unsigned int field, bool external, unsigned int index, int value);
  int WriteGroup(unsigned int field, bool external, unsigned int index, unsigned int value);
  int WriteGroup(unsigned int field, bool external, unsigned int index, float value);
  int WriteGroup(unsigned int field, bool external, unsigned int index, double value);
  int WriteGroup(unsigned int field, bool external, unsigned int index, long long value);
  int WriteGroup(unsigned int field, bool external, unsigned int index, unsigned long long value);
  int WriteGroup(unsigned int field, bool external, unsigned int index, bool value);
  int WriteGroup(unsigned int field, bool external, unsigned int index, YrHandle value);
  int WriteGroup(unsigned int field, bool external, unsigned int index, YrData<char> value);
  int InsertGroup(unsigned int field, bool external, unsigned int pos, char value);
  int InsertGroup(unsigned int field, bool external, unsigned int pos, unsigned char value);
  int InsertGroup(unsigned int field, bool external, unsigned int pos, short value);
  int InsertGroup(unsigned int field, bool external, unsigned int pos, unsigned short value);
  int InsertGroup(unsigned int field, bool external, unsigned int pos, int value);
  int InsertGroup(unsigned int field, bool external, unsigned int pos, unsigned int value);
  int InsertGroup(unsigned int field, bool external, unsigned int pos, float value);
  int InsertGroup(unsigned int field, bool external, unsigned int pos, double value);
  int InsertGroup(unsigned int field, bool external, unsigned int pos, long long value);
  int InsertGroup(unsigned int field, bool external, unsigned int pos, unsigned long long value);
  int InsertGroup(unsigned int field, bool external, unsigned int pos, bool value);
  int InsertGroup(unsigned int field, bool external, unsigned int pos, YrHandle value);
  int InsertGroup(unsigned int field, bool external, unsigned int pos, YrData<char> value);
  int PushbackGroup(unsigned int field, bool external, char value);
  int PushbackGroup(unsigned int field, bool external, unsigned char value);
  int PushbackGroup(unsigned int field, bool external, short value);
  int PushbackGroup(unsigned int field, bool external, unsigned short value);
  int PushbackGroup(unsigned int field, bool external, int value);
  int PushbackGroup(unsigned int field, bool external, unsigned int value);
  int PushbackGroup(unsigned int field, bool external, float value);
  int PushbackGroup(unsigned int field, bool external, double value);
  int PushbackGroup(unsigned int field, bool external, long long value);
  int PushbackGroup(unsigned int field, bool external, unsigned long long value);
  int PushbackGroup(unsigned int field, bool external, bool value);
  int PushbackGroup(unsigned int field, bool external, YrHandle value);
  int PushbackGroup(unsigned int field, bool external, YrData<char> value);

  // Remove one element, the last or all; a group of handles gives back the references of those it
  // removes, each only once it is out of the group. When a release is refused, the elements not yet
  // released stay (ClearGroup) or the element is put back (the others), and the member reports.
  // ClearGroup skips an object that one of its own releases has already deleted.
  int EraseGroup(unsigned int field, bool external, unsigned int pos);
  int PopbackGroup(unsigned int field, bool external);
  int ClearGroup(unsigned int field, bool external);

  // ---- Groups of handles as lists of distinct objects, compared by index alone. Each acts on the
  // first occurrence of an index. Only a handle newly stored by the first two gains a reference;
  // moves, AddToGroup, EraseFromGroup and SwapGroupHandlePos leave every refer count alone.

  // Stores the handle before `pos` or at the end, unless its object is listed. A listed one is left
  // where it is (0, nothing locked or touched), or with `move` moved to `pos`, counted in the group
  // without it (a `pos` not below the count less one is -1, unreported), or to the end.
  int InsertGroupUnique(unsigned int field, bool external, unsigned int pos, YrHandle handle,
                        bool move);
  int PushbackGroupUnique(unsigned int field, bool external, YrHandle handle, bool move);

  // Append the handles whose objects the group does not list, in order; remove the first
  // occurrence of each that it does. Both test against the group as it was before the call, so a
  // list that holds an absent index twice appends it twice. `count` is read, never written;
  // `handles` may be null only for 0. A refused step is reported and keeps the steps before it.
  // What AddToGroup appends holds no reference, yet the removals above give one back for it: list
  // an object through one family or the other.
  int AddToGroup(unsigned int field, bool external, YrHandle* handles, unsigned int& count);
  int AddToGroup(unsigned int field, bool external, YrHandle handle);
  int EraseFromGroup(unsigned int field, bool external, YrHandle* handles, unsigned int& count);

  // Gives the group the order of the handles, which must hold its indices each as often as it
  // does; otherwise the store reports and the group stays as it was.
  int SwapGroupHandlePos(unsigned int field, bool external, const YrHandle* handles,
                         unsigned int count);

  // ---- Edits inside byte data: a byte-data field, or element `index` of a group of byte data

  // A position names the gap before that byte: 0 the start, the length the end. A range must lie
  // within the bytes; an insert into an element must land before one of its bytes, so it never
  // appends and an empty element takes none. The bytes given are copied during the call; a null
  // pointer counts as no bytes, whatever the size. A refused edit changes nothing and shows
  // "error cae db" (twice when the field is missing or of another kind), without a "Db error"
  // line; under Escape it shows nothing and answers 0.
  int EraseInData(unsigned int field, bool external, unsigned int pos, unsigned int count);
  int EraseInGroupData(unsigned int field, bool external, unsigned int index, unsigned int pos,
                       unsigned int count);
  int InsertInData(unsigned int field, bool external, unsigned int pos, YrData<char> data);
  int InsertInGroupData(unsigned int field, bool external, unsigned int index, unsigned int pos,
                        YrData<char> data);
  int PopbackInData(unsigned int field, bool external, unsigned int count);
  int PopbackInGroupData(unsigned int field, bool external, unsigned int index, unsigned int count);
  int PushbackInData(unsigned int field, bool external, YrData<char> data);
  int PushbackInGroupData(unsigned int field, bool external, unsigned int index, YrData<char> data);

  // ---- Moves of a handle from one handle field to another, under a YrHeplerMoveGuard (see
  // "yrdb/move_guard.h"), whose instance `guard` is. No refer count changes: a get takes the handle
  // out of its field and puts it in flight, {stored index, -1, field, this entity's index}; a put
  // stores the index of a handle in flight and takes it out of flight. Each is a locked write.
  // Without an enabled guard each is refused before it locks. A get fails when the index is in
  // flight already, and a put when it is not. A get that fails leaves the handle in its field and
  // out of flight, a put that fails leaves it in flight; `out` is set once the handle is read, also
  // when the get then fails. A put into a group that the store refuses (a `pos` not below the
  // size, a field that is no group of handles) answers the store's result without a "Db error"
  // line; every other failure reports.

  // Element `pos` of a handle group.
  int MoveGetFromGroup(YrEntityHeplerMoveGuardPr* guard, unsigned int field, bool external,
                       unsigned int pos, YrHandle& out);
  // A single handle field; an empty one (-1) gives the invalid handle, which is then in flight.
  int MoveGetFromValue(YrEntityHeplerMoveGuardPr* guard, unsigned int field, bool external,
                       YrHandle& out);
  // Before the existing element `pos`, or at the end.
  int MoveInsertToGroup(YrEntityHeplerMoveGuardPr* guard, unsigned int field, bool external,
                        unsigned int pos, YrHandle handle);
  int MovePushbackToGroup(YrEntityHeplerMoveGuardPr* guard, unsigned int field, bool external,
                          YrHandle handle);
  // Only into a single handle field that holds -1; the invalid handle lands without a write.
  int MoveSetToValue(YrEntityHeplerMoveGuardPr* guard, unsigned int field, bool external,
                     YrHandle handle);

  // ---- Flags. The tests answer false without data.

  bool IsCopyable() const;
  bool IsReferable() const;
  bool IsGlobalReferable() const;
  bool IsEnable() const;
  bool IsValid() const;
  bool IsDispayable() const;
  bool IsAutoReferable() const;
  bool IsGlobalAutoReferable() const;  // Neither globally referable nor marked so.

  // Each changes its one bit.
  int SetDisplayable(bool on);
  int SetEnable(bool on);
  int SetValid(bool on);

  // Only for an object that was never saved; false, without a report, on any failure.
  // SetGlobalAutoReferable(false) makes the entity globally referable.
  bool SetAutoReferable(bool on);
  bool SetGlobalAutoReferable(bool on);

  // ---- Name, timestamp, references and versions

  // A view of the stored name, its terminating NUL counted; valid until the name changes.
  int ReadName(YrData<char>& out) const;
  // Stores the bytes and one NUL, unless they end with one.
  int WriteName(YrData<char> name);

  int ReadTimestamp(unsigned int& out) const;  // 0 when never stamped.
  int WriteTimestamp();                        // The host's time.

  // The refer count; -1 without data, and for an entity owned by one field (0xFFFFFFFF).
  int Refer() const;

  // ---- The entity in the part

  // Makes a new entity a block of the part and files it: a globally referable one in the root's
  // list of its type with refer count 1, any other in the active task's list with refer count 1
  // when it is auto referable, else 0. Answers the handle, or the invalid handle:
  // - while locked or busy, or when the host refuses the touch or the block, with nothing shown;
  // - when the list cannot be opened or touched (no active task), with the list's "Db error".
  // In both the entity stays free. When the host's group refuses the stored entity, "error cae db"
  // is shown, Handle answers the new handle, and the next Save files it. An entity that is stored
  // and filed gives its handle back unchanged, all four words, and nothing else happens.
  YrHandle Save();

  // Deletes the stored entity, or gives back the reference that its handle stands for. Takes no
  // lock and skips the busy test, so it may run inside another entity's write; the perceivers are
  // told first. At refer count 0, 1 or owned the entity leaves the part through the host's net
  // delete, with what hangs on it alone, and this access object is no longer open. At a higher
  // count the count is lowered by one and the entity stays; a result (0, 41) reports instead.
  // When the handle was read from a field, that field lets go of the index either way: the
  // external or the internal field of that id, whichever holds the index (the external one when
  // both do). A field that no longer holds it is reported, and nothing changes. A failure reports
  // with this entity's index, module and type; a never-saved entity is touched, then reported.
  // Byte data that reads handed out stays valid until the access object is destroyed.
  int Delete();

  // Copies a stored, copyable entity that at most one reference holds, with the entities that it
  // alone references, and files the copy as Save files a new entity, with the same first refer
  // count. Answers {copy, -1, -1, -1}, or the invalid handle with nothing shown, except the
  // list's "Db error" when there is no active task, and "error cae db" when the host's group
  // refuses the copy; then the copy is deleted again.
  YrHandle Copy();

  // The version that the data had when it was read; 65535 without data.
  unsigned short LastVersion() const;
  int UpdateLastVersion();  // Makes it the current version.

 private:
  std::unique_ptr<detail::YrHelperRecord> record_;  // Null only when memory ran out.
};

}  // namespace TALVOR::KIVAN::DB
