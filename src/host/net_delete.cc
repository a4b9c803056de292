#include "host/net_delete.h"

#include "host/orra/net_run.h"

namespace TALVOR::KIVAN::DB::detail {

// For now the host's delete of the one object; the net run over what it references comes later.
int NetDeleteEntity(int index) { return YrOmNetDelIdx(index) == 0 ? 0 : -1; }

}  // namespace TALVOR::KIVAN::DB::detail
