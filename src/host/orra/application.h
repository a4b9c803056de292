// The host's services outside the object manager: the message area, Escape, commands, time, the
// part's root registration and the product version.

#pragma once

#include <cstdint>
#include <string>

#include "host/orra/api.h"

ORRA_API void YrMsgDispAlert(const char* text);

// Non-zero while the user has pressed Escape.
ORRA_API int cytEscCheck();

ORRA_API std::uint32_t YrTime();

// Windows' modal message box.
extern "C" ORRA_API int MessageBoxA(void* owner, const char* text, const char* caption,
                                    unsigned int flags);

using YrCmdFn = void (*)();
ORRA_API int YrCmdFuncRegister(const char* name, YrCmdFn callback, double licence);
ORRA_API int YrCmdFuncUnRegister(const char* name);

// Runs `body` as the body of the named command.
ORRA_API void YrCmdFuncWrapperVoid(const char* name, YrCmdFn body);

// Has the host run a command later. The name may carry a leading '~'.
ORRA_API int YrCmdPost(const char* name, int mode);

class ORRA_API YrDbRootPart {
 public:
  static int GetRootCAEIdx();           // 0 or -1 when the active part has no root.
  static int SetRootCAEIdx(int index);  // 0 when registered.
  static bool IsInCAEEnvironment();     // Whether a root may be made for the active part.
};

class ORRA_API YrWgTargObj {
 public:
  static bool IsPart();
};

enum YeTargBin : int {};

// Makes a bin the active one for its own lifetime.
class ORRA_API YrAutoRevertBin {
 public:
  explicit YrAutoRevertBin(YeTargBin bin);
  YrAutoRevertBin(const YrAutoRevertBin&) = delete;
  YrAutoRevertBin& operator=(const YrAutoRevertBin&) = delete;
  ~YrAutoRevertBin();

 private:
  int previous_;
};

class ORRA_API KivanVersionUtils {
 public:
  static std::string GetPelinVerNumber();
};
