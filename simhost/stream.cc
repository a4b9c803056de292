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
  text.assign(source_.substr(position_, size));
  position_ += size;
  return true;
}

}  // namespace simhost

namespace {

using simhost::Call;

// `Bits` is the unsigned integer as wide as T.
template <typename Bits, typename T>
int MoveValue(YrOmStream* stream, T* value) {
  static_assert(sizeof(Bits) == sizeof(T));
  if (simhost::Fails(stream->direction != 0 ? Call::kStreamWrite : Call::kStreamRead)) return -1;
  Bits bits = 0;
  if (stream->direction != 0) std::memcpy(&bits, value, sizeof bits);
  std::uint64_t wide = bits;
  if (!static_cast<simhost::MemoryStream*>(stream)->MoveBits(wide, sizeof bits)) return -1;
  bits = static_cast<Bits>(wide);
  std::memcpy(value, &bits, sizeof bits);
  return 0;
}

}  // namespace

int OmIoChar(YrOmStream* s, char* value) { return MoveValue<std::uint8_t>(s, value); }
int OmIoShort(YrOmStream* s, std::int16_t* value) { return MoveValue<std::uint16_t>(s, value); }
int OmIoInt(YrOmStream* s, std::int32_t* value) { return MoveValue<std::uint32_t>(s, value); }
int OmIoInt64(YrOmStream* s, std::int64_t* value) { return MoveValue<std::uint64_t>(s, value); }
int OmIoFloat(YrOmStream* s, float* value) { return MoveValue<std::uint32_t>(s, value); }
int OmIoDouble(YrOmStream* s, double* value) { return MoveValue<std::uint64_t>(s, value); }
