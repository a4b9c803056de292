// The library's process-wide objects: made on first use, destroyed together when the library
// unloads, and safe to reach even after that, which a function-local static is not.

#pragma once

#include <atomic>
#include <new>

namespace TALVOR::KIVAN::DB::detail {

struct YrUnloadHook {
  void (*run)();
  YrUnloadHook* next;
};

// The hook must stay in place until it has run.
void AtUnload(YrUnloadHook* hook);

// Destroys every process-wide object, the youngest first. Runs by itself at unload, after the
// static destructors of every module that links the library.
void DestroyProcessWideObjects();

// The one T of the process. It lives in storage that is never given back, so a caller that comes
// after its destruction simply finds a new, empty T.
template <typename T>
class YrProcessWide {
 public:
  // Once made, one load: the hot paths reach their process-wide objects on every call.
  static T& Get() {
    T* made = instance_.load(std::memory_order_acquire);
    return made ? *made : FirstUse();
  }

 private:
  [[gnu::noinline]] static T& FirstUse() {
    [[maybe_unused]] static T* const first_use = Make();  // The thread-safe one.
    T* made = instance_.load(std::memory_order_acquire);
    return *(made ? made : Make());
  }

  static T* Make() {
    alignas(T) static unsigned char storage[sizeof(T)];
    static YrUnloadHook hook = {&Destroy, nullptr};
    T* made = new (storage) T();
    instance_.store(made, std::memory_order_release);
    AtUnload(&hook);
    return made;
  }

  static void Destroy() {
    instance_.load(std::memory_order_relaxed)->~T();
    instance_.store(nullptr, std::memory_order_release);
  }

  static inline std::atomic<T*> instance_{nullptr};
};

}  // namespace TALVOR::KIVAN::DB::detail
