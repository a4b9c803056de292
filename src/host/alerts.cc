// The store's alerts, shown in the host's message area.

#include "host/orra/application.h"
#include "store/host_hooks.h"

namespace TALVOR::KIVAN::DB::detail {

int AlertCaeDbError() {
  if (cytEscCheck() != 0) return 0;
  YrMsgDispAlert("error cae db");
  return -1;
}

void AlertReadError() { YrMsgDispAlert("read error"); }

}  // namespace TALVOR::KIVAN::DB::detail
