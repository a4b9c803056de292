/*
 * Reads one sealed input into the simulated host and, if that succeeds, checks that the part
 * writes stably before running posted commands. The library starts once per process; the part,
 * alerts and message boxes are taken away after each input, read or not.
 */
#include "fuzz/part_reader.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "simhost/control.h"
#include "yrdb/init.h"
#include "yrdb/register_helper.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

// A type of the built-in list and one outside it, whose entities the host files as class 30.
bool StartLibrary() {
  simhost::NewPart();
  if (YrDbBaseInit() != 0) return false;
  for (const auto& [module, type] : {std::pair(1u, 10u), {2u, 77u}}) {
    YrRegisterHelper helper;
    helper.SetModule(module);
    helper.SetType(type);
    helper.SetVersion(3);
    helper.SetName("widget");
    helper.AddField(20u, 7);
    if (!helper.Register()) return false;
  }
  return true;
}

void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

// Compares two writes, not a write with the input, whose bytes need not be laid out as the writer
// would. The read between them makes the second write depend on what the first one stored.
void CheckWritesBackTheSame() {
  std::string written, rewritten;
  Require(simhost::WritePartBytes(written).ok(), "a part that was read does not write");
  Require(simhost::ReadPartBytes(written).ok(), "a part that was written does not read");
  Require(simhost::WritePartBytes(rewritten).ok() && rewritten == written,
          "a part does not write back the same");
}

}  // namespace

int ReadPartFuzzInput(const std::uint8_t* data, std::size_t size) {
  static const bool started = StartLibrary();
  Require(started, "the library does not start");
  const std::string input(reinterpret_cast<const char*>(data), size);
  if (simhost::ReadPartBytes(simhost::SealPartBytes(input)).ok()) {
    CheckWritesBackTheSame();
    simhost::RunPostedCommands();
  }
  simhost::DropPart();
  simhost::TakeAlerts();
  simhost::TakeMessageBoxes();
  return 0;
}

}  // namespace TALVOR::KIVAN::DB::detail
