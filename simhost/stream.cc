#include <cstring>

#include "simhost/memory_stream.h"
#include "state.h"

namespace simhost {

bool MemoryStream::MoveText(std::string& text) {
  std::uint64_t size = text.size();
  if (!MoveBits(size, 4)) return false;
  if (direction != 0) {
    MakeRoom(end_ + text.size());
    text.copy(&bytes_[end_], text.size());
    end_ += text.size();
    return true;
  }
  if (!CanRead(size)) return false;
  text.assign(next_, size);
  next_ += size;
  return true;
}

}  // namespace simhost

namespace {

using simhost::Call;
using simhost::Fault;
using simhost::MemoryStream;

// Found once, as every value of a record comes through here: the host's state is never destroyed,
// and a reset keeps it where it is.
Fault& write_fault = simhost::FaultOf(Call::kStreamWrite);
Fault& read_fault = simhost::FaultOf(Call::kStreamRead);

// The call once counted. `Bits` is the unsigned integer as wide as T.
template <typename Bits, typename T>
int MoveCounted(MemoryStream& stream, T* value) {
  static_assert(sizeof(Bits) == sizeof(T));
  Bits bits = 0;
  if (stream.direction != 0) std::memcpy(&bits, value, sizeof bits);
  std::uint64_t wide = bits;
  if (!stream.MoveBits(wide, sizeof bits)) return -1;
  bits = static_cast<Bits>(wide);
  std::memcpy(value, &bits, sizeof bits);
  return 0;
}

// A call while some call is to fail, or one that the stream's room cannot take: out of line, so
// that the usual call calls nothing.
template <typename Bits, typename T>
[[gnu::noinline]] int MoveCountedRarely(MemoryStream& stream, Fault& fault, T* value) {
  if (!fault.failing_calls.empty() && simhost::FailsNow(fault)) return -1;
  return MoveCounted<Bits>(stream, value);
}

template <typename Bits, typename T>
int MoveValue(YrOmStream* stream, T* value) {
  auto& memory = *static_cast<MemoryStream*>(stream);
  Fault& fault = memory.direction != 0 ? write_fault : read_fault;
  ++fault.calls;
  if (!fault.failing_calls.empty() || !memory.HasRoomFor(sizeof(Bits))) {
    return MoveCountedRarely<Bits>(memory, fault, value);
  }
  return MoveCounted<Bits>(memory, value);
}

}  // namespace

int OmIoChar(YrOmStream* s, char* value) { return MoveValue<std::uint8_t>(s, value); }
int OmIoShort(YrOmStream* s, std::int16_t* value) { return MoveValue<std::uint16_t>(s, value); }
int OmIoInt(YrOmStream* s, std::int32_t* value) { return MoveValue<std::uint32_t>(s, value); }
int OmIoInt64(YrOmStream* s, std::int64_t* value) { return MoveValue<std::uint64_t>(s, value); }
int OmIoFloat(YrOmStream* s, float* value) { return MoveValue<std::uint32_t>(s, value); }
int OmIoDouble(YrOmStream* s, double* value) { return MoveValue<std::uint64_t>(s, value); }
