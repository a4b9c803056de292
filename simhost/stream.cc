#include <cstring>

#include "simhost/memory_stream.h"
#include "state.h"

namespace {

using simhost::Call;
using simhost::Fault;
using simhost::MemoryStream;

// Found once, as every value of a record comes through here: the host's state is never destroyed,
// and a reset keeps it where it is.
Fault& write_fault = simhost::FaultOf(Call::kStreamWrite);
Fault& read_fault = simhost::FaultOf(Call::kStreamRead);

constexpr bool kLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

// A call while some call is to fail, one that the bytes left or the room at hand cannot take, or
// any on a host whose byte order differs from the stream's: out of line, so that the usual call
// calls nothing. The call is counted. `Bits` is the unsigned integer as wide as T. The value comes
// second, where the host's call has it, so that the usual call passes on to here unshuffled.
template <typename Bits, typename T>
[[gnu::noinline]] int MoveRarely(MemoryStream& stream, T* value, Fault& fault) {
  static_assert(sizeof(Bits) == sizeof(T));
  if (!fault.failing_calls.empty() && simhost::FailsNow(fault)) return -1;
  Bits bits = 0;
  if (stream.direction != 0) std::memcpy(&bits, value, sizeof bits);
  std::uint64_t wide = bits;
  if (!stream.MoveBits(wide, sizeof bits)) return -1;
  bits = static_cast<Bits>(wide);
  std::memcpy(value, &bits, sizeof bits);
  return 0;
}

// The usual call: counted, no call to fail, and the value's bytes at hand, copied as they stand.
template <bool kWrites, typename Bits, typename T>
int MoveInDirection(MemoryStream& stream, Fault& fault, T* value) {
  ++fault.calls;
  if (kLittleEndian && fault.failing_calls.empty() &&
      stream.MoveAsStored<kWrites>(value, sizeof(Bits))) {
    return 0;
  }
  return MoveRarely<Bits>(stream, value, fault);
}

template <typename Bits, typename T>
int MoveValue(YrOmStream* stream, T* value) {
  auto& memory = *static_cast<MemoryStream*>(stream);
  if (memory.direction != 0) return MoveInDirection<true, Bits>(memory, write_fault, value);
  return MoveInDirection<false, Bits>(memory, read_fault, value);
}

}  // namespace

int OmIoChar(YrOmStream* s, char* value) { return MoveValue<std::uint8_t>(s, value); }
int OmIoShort(YrOmStream* s, std::int16_t* value) { return MoveValue<std::uint16_t>(s, value); }
int OmIoInt(YrOmStream* s, std::int32_t* value) { return MoveValue<std::uint32_t>(s, value); }
int OmIoInt64(YrOmStream* s, std::int64_t* value) { return MoveValue<std::uint64_t>(s, value); }
int OmIoFloat(YrOmStream* s, float* value) { return MoveValue<std::uint32_t>(s, value); }
int OmIoDouble(YrOmStream* s, double* value) { return MoveValue<std::uint64_t>(s, value); }
