// Stand-ins for the net runs of tasks until they are built: no copy is made and nothing is
// deleted, so the callers take their failure paths.

#include "host/net_copy.h"
#include "host/net_delete.h"

namespace TALVOR::KIVAN::DB::detail {

int NetCopyTask(int /*index*/) { return -1; }

int NetDeleteTask(int /*index*/) { return -1; }

}  // namespace TALVOR::KIVAN::DB::detail
