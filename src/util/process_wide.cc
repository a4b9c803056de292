#include "util/process_wide.h"

#include <atomic>

namespace TALVOR::KIVAN::DB::detail {
namespace {

std::atomic<YrUnloadHook*> youngest_hook{nullptr};

// Made while the library loads, hence before any static of a module and destroyed after them all.
struct Unloader {
  ~Unloader() { DestroyProcessWideObjects(); }
} unloader;

}  // namespace

void AtUnload(YrUnloadHook* hook) {
  hook->next = youngest_hook.load();
  while (!youngest_hook.compare_exchange_weak(hook->next, hook)) continue;
}

void DestroyProcessWideObjects() {
  // A destructor may bring an object back to life; its hook then joins the list again.
  while (YrUnloadHook* hook = youngest_hook.load()) {
    youngest_hook.store(hook->next);
    hook->run();
  }
}

}  // namespace TALVOR::KIVAN::DB::detail
