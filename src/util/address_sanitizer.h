// Whether the build runs under AddressSanitizer, as GCC and Clang each say it, and the calls that
// mark memory an allocator of the library holds but has not handed out, which do nothing otherwise.

#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define YRDB_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define YRDB_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(YRDB_ADDRESS_SANITIZER)
#include <sanitizer/asan_interface.h>
#else
#define ASAN_POISON_MEMORY_REGION(address, size) ((void)(address), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(address, size) ((void)(address), (void)(size))
#endif
