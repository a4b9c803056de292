// The stream through which a block writes and reads its record in the part file. Each call moves
// one value in the stream's direction.

#pragma once

#include <cstdint>

#include "host/orra/api.h"

// Only the host makes streams.
struct YrOmStream {
  std::int32_t direction;  // Non-zero writes, zero reads.
};

// 0 when the value was moved. A read past the end of the record answers non-zero and leaves the
// value as it was.
ORRA_API int OmIoChar(YrOmStream* stream, char* value);
ORRA_API int OmIoShort(YrOmStream* stream, std::int16_t* value);
ORRA_API int OmIoInt(YrOmStream* stream, std::int32_t* value);
ORRA_API int OmIoInt64(YrOmStream* stream, std::int64_t* value);
ORRA_API int OmIoFloat(YrOmStream* stream, float* value);
ORRA_API int OmIoDouble(YrOmStream* stream, double* value);
