// YRDB_EXPORT marks what the library exports, so that the same headers serve the Windows DLL and
// the Linux shared library, both to build it and to use it.

#pragma once

#if !defined(_WIN32)
#define YRDB_EXPORT __attribute__((visibility("default")))
#elif defined(YRDB_BUILDING_LIBRARY)
#define YRDB_EXPORT __declspec(dllexport)
#else
#define YRDB_EXPORT __declspec(dllimport)
#endif
