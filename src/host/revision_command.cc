// The host command "YrDbRevision", which looks over a part once it is loaded, and mends the quote
// links of a part that an old version wrote. The host knows it from the load of the library to its
// unload, whatever YrDbBaseInit and YrDbBaseExit do.

#include "host/revision_command.h"

#include <charconv>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "host/index_bridge.h"
#include "host/legacy_repair.h"
#include "host/orra/application.h"
#include "host/orra/object_manager.h"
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

constexpr std::string_view kMarker = "Kivan,";
constexpr double kLastLegacyVersion = 1.29999;

// The leading blanks that the C library's text-to-double conversion skips.
std::string_view SkipBlanks(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\n\v\f\r");
  return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

// The longest prefix of `text` that reads as a double, as strtod takes it, but without the locale.
bool ReadVersion(std::string_view text, double& version) {
  text = SkipBlanks(text);
  if (text.size() > 1 && text[0] == '+' && text[1] != '-') text.remove_prefix(1);
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), version);
  return error == std::errc() && end != text.data();
}

// The first line of the file, up to its first line feed; false when there is none.
bool ReadFirstLine(const char* path, std::string& line) {
  if (!path || !*path) return false;
  std::ifstream file(path);
  return file.is_open() && static_cast<bool>(std::getline(file, line));
}

// The part's root with a use count, which the caller gives back; null when there is none.
YrObjRoot* OpenLegacyRoot() {
  const int index = YrDbRootPart::GetRootCAEIdx();
  YrObjRoot* root = nullptr;
  if (index < 1 || !OpenRootObj(index, root)) return nullptr;
  return root;
}

// A part that is not legacy is left exactly as it is.
void RepairLegacyPart() {
  const YrAutoRevertBin bin(kRevisionBin);
  if (!IsLegacyPart()) return;
  YrObjRoot* root = nullptr;
  const YrScopeGuard open([&] { root = OpenLegacyRoot(); }, [&] { ReleaseObj(root); });
  if (root) RepairLegacyLinks(*root->GetData());
}

void RunDbRevision() {
  RunsToEnd(ScanRevisions);
  RunsToEnd(RepairLegacyPart);
}

void DbRevisionCmd() { YrCmdFuncWrapperVoid(kCommand, RunDbRevision); }

void RegisterRevisionCmd() { YrCmdFuncRegister(kCommand, DbRevisionCmd, 0.0); }

void UnRegisterRevisionCmd() { YrCmdFuncUnRegister(kCommand); }

const YrScopeGuard while_loaded(RegisterRevisionCmd, UnRegisterRevisionCmd);

}  // namespace

bool IsLegacyFirstLine(std::string_view line) {
  const auto marker = line.find(kMarker);
  if (marker == std::string_view::npos) return true;
  const auto start = marker + kMarker.size();
  const auto comma = line.find(',', start);
  if (comma == std::string_view::npos) return true;
  double version = 0;
  if (!ReadVersion(line.substr(start, comma - start), version)) return true;
  return !(version > kLastLegacyVersion);
}

bool IsLegacyPart() {
  return CatchAll(false, [] {
    if (!YrWgTargObj::IsPart()) return false;
    std::string line;
    return ReadFirstLine(WgOm.part_path, line) && IsLegacyFirstLine(line);
  });
}
}  // namespace TALVOR::KIVAN::DB::detail
