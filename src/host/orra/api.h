// This folder declares all that the library uses of the ORRA host, and nothing else may be assumed
// of it. ORRA_API marks what the host's library exports.

#pragma once

#if !defined(_WIN32)
#define ORRA_API __attribute__((visibility("default")))
#elif defined(ORRA_BUILDING_HOST)
#define ORRA_API __declspec(dllexport)
#else
#define ORRA_API __declspec(dllimport)
#endif
