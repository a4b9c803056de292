/*
 * Answers the application's calls from the state behind TheHost(), so nothing here shows a window
 * or waits for a user. Alerts and boxes pile up in the session until the control functions take
 * them, and the escape key, time and version text are whatever was last set there.
 */
#include "host/orra/application.h"

#include "state.h"

using namespace simhost;

void YrMsgDispAlert(const char* text) { TheHost().session.alerts.emplace_back(text); }

int cytEscCheck() { return TheHost().session.escape ? 1 : 0; }

std::uint32_t YrTime() { return TheHost().session.time; }

int MessageBoxA(void* /*owner*/, const char* text, const char* caption, unsigned int flags) {
  constexpr int kOkButton = 1;
  TheHost().session.boxes.push_back({text, caption, flags});
  return kOkButton;
}

int YrCmdFuncRegister(const char* name, YrCmdFn callback, double /*licence*/) {
  if (Fails(Call::kCommandRegister)) return -1;
  // A name already taken is refused with -1, and the callback registered first stays.
  return TheHost().commands.emplace(name, callback).second ? 0 : -1;
}

int YrCmdFuncUnRegister(const char* name) { return TheHost().commands.erase(name) != 0 ? 0 : -1; }

void YrCmdFuncWrapperVoid(const char* /*name*/, YrCmdFn body) { body(); }

int YrCmdPost(const char* name, int /*mode*/) {
  if (Fails(Call::kCommandPost)) return -1;
  // Posting only queues the name, which RunPostedCommands later looks up among the registered
  // ones, so one leading '~' is cut off: "~ABC" queues "ABC".
  TheHost().session.posted_commands.emplace_back(name[0] == '~' ? name + 1 : name);
  return 0;
}

int YrDbRootPart::GetRootCAEIdx() { return TheHost().part ? TheHost().part->root_index : -1; }

int YrDbRootPart::SetRootCAEIdx(int index) {
  if (Fails(Call::kSetRoot) || !Find(index)) return -1;
  TheHost().part->root_index = index;
  return 0;
}

bool YrDbRootPart::IsInCAEEnvironment() {
  return TheHost().part && TheHost().session.cae_environment;
}

bool YrWgTargObj::IsPart() { return TheHost().part != nullptr; }

// Keeps the bin it displaces, so nested guards restore theirs in reverse order.
YrAutoRevertBin::YrAutoRevertBin(YeTargBin bin)
    : previous_(std::exchange(TheHost().session.active_bin, bin)) {}

YrAutoRevertBin::~YrAutoRevertBin() { TheHost().session.active_bin = previous_; }

std::string KivanVersionUtils::GetPelinVerNumber() { return TheHost().session.version_text; }
