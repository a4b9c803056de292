// Registers a type in the simulated host's part through the installed headers and libraries, and
// answers 0 when the host has its factory.

#include <cstdio>

#include "simhost/control.h"
#include "simhost/memory_stream.h"
#include "yrdb/handle.h"
#include "yrdb/init.h"
#include "yrdb/register_helper.h"

using namespace TALVOR::KIVAN::DB;

int main() {
  simhost::NewPart();
  if (YrDbBaseInit() != 0) return std::puts("YrDbBaseInit failed"), 1;

  YrRegisterHelper type;
  type.SetModule(1);
  type.SetType(10);
  type.AddField(1, 2.5);
  const bool registered = type.Register();
  const bool logged = !simhost::LoggedClassKeys(2).empty();
  simhost::MemoryStream stream;
  const bool valid = YrIsHandleValid(YrIdxToHandle(7));

  YrDbBaseExit();
  simhost::Reset();
  if (!registered || !logged || !valid || stream.direction == 0) return std::puts("failed"), 1;
  return 0;
}
