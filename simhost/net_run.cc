// The host's net operations. So far only the delete of one object.

#include "host/orra/net_run.h"

#include "simhost/control.h"
#include "state.h"

using namespace simhost;

int YrOmNetDelIdx(int index) {
  if (Fails(Call::kNetDelete) || !Find(index)) return -1;
  DeleteObject(index);
  return 0;
}
