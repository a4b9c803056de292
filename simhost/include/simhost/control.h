// Drives the simulated host from a test, an example or a benchmark: what the user and the ORRA
// application would do, what they would see, and faults on demand. The library never includes this.

#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/orra/api.h"
#include "host/orra/blocks.h"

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

// Adds an object of the host's own, such as a face, and returns its index (-1 without a part).
ORRA_API int AddHostObject(const std::string& name = "");
ORRA_API void DeleteObject(int index);
ORRA_API void SetInactive(int index, bool inactive);

// While on, each touch keeps a copy of the block, as an undo step would.
ORRA_API void SetSnapshotAtTouch(bool on);
ORRA_API std::vector<YrDbBaseObj*> Snapshots(int index);  // Oldest first; they die with the block.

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

// ---- Faults

enum class Call {
  kTouch,
  kFactoryLog,
  kBlockCreate,
  kBlockClass,   // CdBaseBlkGetClass
  kObjectClass,  // YrOmObjClass
  kFillRecord,   // Resolving a handle; when it fails, only the record pointer stays unset.
  kGroupCreate,
  kGroupInsert,
  kGroupRead,
  kNetDelete,  // YrOmNetDelIdx
};

// Makes the nth such call from now on fail, once.
ORRA_API void FailCall(Call call, int nth = 1);

// Calls since Reset, the failed ones included.
ORRA_API int CallCount(Call call);

}  // namespace simhost
