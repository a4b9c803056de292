// The host command "YrDbRevision", which looks over a part once it is loaded and changes nothing.
// The host knows it from the load of the library to its unload, whatever YrDbBaseInit and
// YrDbBaseExit do.

#include <vector>

#include "host/index_bridge.h"
#include "host/orra/application.h"
#include "util/catch_all.h"
#include "util/scope_guard.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

constexpr char kCommand[] = "YrDbRevision";
constexpr YeTargBin kRevisionBin{4};

// Lists the root's tasks, so that the user is alerted when the host cannot.
void ScanRevisions() {
  if (!YrWgTargObj::IsPart()) return;
  const YrAutoRevertBin bin(kRevisionBin);
  const int index = YrDbRootPart::GetRootCAEIdx();
  if (index < 0) return;

  YrObjRoot* root = nullptr;
  const YrScopeGuard open([&] { OpenRootObj(index, root); }, [&] { ReleaseObj(root); });
  std::vector<int> tasks;
  if (root) root->GetData()->ReadAllTasks(tasks);
}

void RunDbRevision() { RunsToEnd(ScanRevisions); }

void DbRevisionCmd() { YrCmdFuncWrapperVoid(kCommand, RunDbRevision); }

void RegisterRevisionCmd() { YrCmdFuncRegister(kCommand, DbRevisionCmd, 0.0); }

void UnRegisterRevisionCmd() { YrCmdFuncUnRegister(kCommand); }

const YrScopeGuard while_loaded(RegisterRevisionCmd, UnRegisterRevisionCmd);

}  // namespace
}  // namespace TALVOR::KIVAN::DB::detail
