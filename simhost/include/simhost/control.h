// Drives the simulated host from a test, an example or a benchmark: what the user and the ORRA
// application would do, what they would see, and faults on demand. The library never includes this.

#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host/orra/api.h"
#include "host/orra/blocks.h"
#include "host/orra/messages.h"

namespace simhost {

// Drops the part and puts every setting, log and fault back to its start. The factories and the
// commands that plug-ins have registered stay.
ORRA_API void Reset();

// ---- The part

// Why a file could not be written or read; empty on success.
struct Status {
  std::string error;
  bool ok() const { return error.empty(); }
};

ORRA_API void NewPart();  // Replaces the active part by an empty one.
ORRA_API void DropPart();
ORRA_API Status WritePart(const std::string& path);
ORRA_API Status ReadPart(const std::string& path);  // A failure keeps the active part.

// ---- The part file as bytes, for fuzzing

ORRA_API Status WritePartBytes(std::string& bytes);
ORRA_API Status ReadPartBytes(std::string bytes);  // As ReadPart; the part has no path.

// Puts every checksum of a part file right, as far as its layout can be followed, and drops what
// follows the body. So damage inside the records reaches the blocks' readers.
ORRA_API std::string SealPartBytes(std::string bytes);

// Adds an object of the host's own, such as a face, and returns its index (-1 without a part).
ORRA_API int AddHostObject(const std::string& name = "");
ORRA_API void DeleteObject(int index);
ORRA_API void SetInactive(int index, bool inactive);

// ---- Undo and redo

// While on, the first touch of a block in an edit keeps the block's state, a copy through its
// CopyTo, in the edit's undo step. An untouched block is not copied.
ORRA_API void SetSnapshotAtTouch(bool on);

// Ends the edit in progress: what it kept becomes one undo step, and the next touch opens a new
// edit, which drops every step that could be redone.
ORRA_API void EndEdit();

// Undo ends the edit in progress, then gives each block of the last step its kept state again and
// keeps the state it had for Redo; Redo does the reverse. Each answers false, and changes nothing,
// when there is no step or the step holds a block that has been deleted or whose object refuses
// to hand its state over.
//
// Run them between commands, when no access object holds a block open: the block's object stays,
// but it hands its state to an object that the redo keeps and takes the kept state in its place,
// through CopyTo while it is no block's (index -1). Kept states that a step no longer needs go back
// to the factory, so pointers from Snapshots dangle.
ORRA_API bool Undo();
ORRA_API bool Redo();

// The states that the undo steps and the edit in progress keep of the block, oldest first. They
// die with the block, and with an undo or redo of their step.
ORRA_API std::vector<YrDbBaseObj*> Snapshots(int index);

// ---- The application

struct ShownBox {
  std::string text;
  std::string caption;
  unsigned int flags;
};

// What was shown since the last call, in order.
ORRA_API std::vector<std::string> TakeAlerts();
ORRA_API std::vector<ShownBox> TakeMessageBoxes();

ORRA_API void SetEscape(bool pressed);
ORRA_API void SetTime(std::uint32_t time);
ORRA_API void SetVersionText(const std::string& text);
ORRA_API void SetCaeEnvironment(bool inside);
ORRA_API int ActiveBin();

ORRA_API bool HasCommand(const std::string& name);
ORRA_API int RunPostedCommands();  // Returns how many ran.

ORRA_API std::vector<std::int64_t> LoggedClassKeys(std::int64_t family);  // Ascending.

// ---- Net runs

// The host's own method for message 4 of class 449, installed at Reset: it lists the object it is
// called for. A net run that a plug-in drives puts the plug-in's method in its place.
ORRA_API int HostListMethod(YrObjHandle* object, YrObjMsg* msg);

// A net message goes through at most this many objects, one inside the other. A deeper one is
// refused, and WentTooDeep() tells a test that a walk was endless.
constexpr int kMaxMessageDepth = 200;
ORRA_API bool WentTooDeep();

// Lets messages go deeper than kMaxMessageDepth, until Reset: a walk along a chain of references
// nests once per object, so a host that walks long chains needs a thread whose stack holds that
// many levels, and the caller gives it one.
ORRA_API void SetMaxMessageDepth(int depth);

// Sends the index-map message to a block, as the host does after a merge: while it runs,
// YrOmIdxMap rewrites the indices that `map` names. The block's answer.
ORRA_API int SendIdxMap(int index, const std::map<int, int>& map);

// Runs `hook` inside every YrOmIdxMap from now on, before the index is rewritten; an empty hook
// ends it. What the host might do there, such as keep a state for its undo.
ORRA_API void SetIdxMapHook(std::function<void()> hook);

// ---- Faults

// A failing call answers as the host does when it cannot do the work, and changes nothing.
enum class Call {
  kTouch,
  kFactoryLog,
  kFactoryGet,  // YrDbBaseFacGet: null. The host's own look-ups are not counted.
  kBlockCreate,
  kBlockClass,    // CdBaseBlkGetClass
  kBlockImpl,     // CdBaseBlkGetImplUtil: null.
  kObjectClass,   // YrOmObjClass
  kFillRecord,    // Resolving a handle; when it fails, only the record pointer stays unset.
  kUpdateHandle,  // YrOmUpdHandle_Bin: non-zero, the record pointer left as it was.
  kNameGet,       // YrOmNameGet: an empty text.
  kNameLength,    // YrOmNameLen: 0.
  kNameSet,       // YrOmNameSet: non-zero, the name kept.
  kGroupCreate,
  kGroupInsert,
  kGroupRead,
  kStreamWrite,  // An OmIo* call on a writing stream: non-zero, nothing written. A short write.
  kStreamRead,   // An OmIo* call on a reading stream: non-zero, the value keeps its preset.
  kDiskFull,     // Writing a part file: WritePart fails after part of the bytes, keeping the file.
  kCommandRegister,  // YrCmdFuncRegister: non-zero, no command.
  kCommandPost,      // YrCmdPost: non-zero, nothing posted.
  kSetRoot,          // YrDbRootPart::SetRootCAEIdx: non-zero, the root kept.
  kNetDelete,        // YrOmNetDelIdx and YrOmNetDelIdxEx: non-zero, nothing walked or deleted.
  kNetCopy,          // YrOmNetCopy: non-zero, nothing walked or copied.
  kNetCopyBegin,     // YrOmNetCopyBegin: non-zero.
  kNetCopyEnd,       // YrOmNetCopyEnd: non-zero.
  kAddToList,        // YrOmAddToList: non-zero, nothing listed.
  kNetMessage,       // YrOmMsgFn::YrNetMsgIdx: non-zero, nothing passed on.
};

// Makes the nth such call from now on fail, once.
ORRA_API void FailCall(Call call, int nth = 1);

// Calls since Reset, the failed ones included.
ORRA_API int CallCount(Call call);

}  // namespace simhost
