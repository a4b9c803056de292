// The library's process-wide objects: made on first use, destroyed together when the library
// unloads, and safe to reach even after that, which a function-local static is not.

#pragma once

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
  static T& Get() {
    [[maybe_unused]] static T* const first_use = Make();  // The thread-safe one.
    return *(instance_ ? instance_ : Make());
  }

 private:
  static T* Make() {
    alignas(T) static unsigned char storage[sizeof(T)];
    static YrUnloadHook hook = {&Destroy, nullptr};
    instance_ = new (storage) T();
    AtUnload(&hook);
    return instance_;
  }

  static void Destroy() {
    instance_->~T();
    instance_ = nullptr;
  }

  static inline T* instance_ = nullptr;
};

}  // namespace TALVOR::KIVAN::DB::detail
