// The simulated host's stream: little-endian values in a byte string. The part file is made of
// these, and a test can use one to stream a single record.

#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "host/orra/api.h"
#include "host/orra/stream.h"

namespace simhost {

// Both directions keep a cursor and its limit side by side: a reading stream's next byte and the
// end of its bytes, a writing stream's next byte and the end of the room it has. So a value that
// fits costs one bounds test, whichever the direction.
class ORRA_API MemoryStream : public YrOmStream {
 public:
  // Marks the reading stream that reads bytes it does not own.
  struct Borrowed {};

  MemoryStream() : YrOmStream{1} { Rewind(); }  // Writes.
  explicit MemoryStream(std::string bytes)      // Reads its own copy.
      : YrOmStream{0}, bytes_(std::move(bytes)) {
    Rewind();
  }
  // Reads `bytes`, which must outlive the stream unchanged: a part file's records are read where
  // they stand in the file. A reading stream never writes through its cursor.
  MemoryStream(std::string_view bytes, Borrowed)
      : YrOmStream{0}, next_(const_cast<char*>(bytes.data())), limit_(next_ + bytes.size()) {}
  // Either cursor may point into the stream's own bytes.
  MemoryStream(const MemoryStream&) = delete;
  MemoryStream& operator=(const MemoryStream&) = delete;

  // Of a writing stream: those written, until the next write.
  std::string_view bytes() const { return {bytes_.data(), size()}; }
  std::size_t size() const { return static_cast<std::size_t>(next_ - bytes_.data()); }
  void reserve(std::size_t size) { MakeRoom(size); }
  std::string take_bytes() {
    bytes_.resize(size());
    std::string taken = std::exchange(bytes_, {});
    Rewind();
    return taken;
  }
  void clear() { next_ = bytes_.data(); }  // Drops what was written, keeping the room.
  // Of a reading stream.
  std::size_t remaining() const { return static_cast<std::size_t>(limit_ - next_); }

  // Where the next `width` bytes go or come from, the cursor moved past them; null, with nothing
  // moved, where the bytes left or the room at hand cannot take them.
  char* Advance(std::size_t width) {
    if (!Fits(width)) return nullptr;
    return std::exchange(next_, next_ + width);
  }

  // Copies the `width` bytes of `value` as they stand, in the stream's direction `kWrites`, and
  // moves past them; false, with nothing moved, where the bytes left or the room at hand cannot
  // take them. Inline: every value of every record comes by.
  template <bool kWrites>
  bool MoveAsStored(void* value, std::size_t width) {
    char* const at = next_;
    if (!Fits(width)) return false;
    next_ = at + width;
    if constexpr (kWrites) {
      std::memcpy(at, value, width);
    } else {
      std::memcpy(value, at, width);
    }
    return true;
  }

  // Whether a read has run past the end. Every later read then fails as well.
  bool ran_short() const { return ran_short_; }

  // Moves the low `width` bytes of `bits`, growing a writing stream's room where it must; false,
  // with `bits` untouched, on a short read.
  bool MoveBits(std::uint64_t& bits, std::size_t width) {
    unsigned char little[8];
    if (direction != 0) {
      MakeRoom(size() + width);
      for (std::size_t i = 0; i < width; ++i)
        little[i] = static_cast<unsigned char>(bits >> (8 * i));
      std::memcpy(Advance(width), little, width);
      return true;
    }
    if (!CanRead(width)) return false;
    std::memcpy(little, Advance(width), width);
    std::uint64_t read = 0;
    for (std::size_t i = 0; i < width; ++i) read |= std::uint64_t{little[i]} << (8 * i);
    bits = read;
    return true;
  }

  // Of a writing stream: puts the low `width` bytes of `bits` over those written at `at`.
  void Overwrite(std::size_t at, std::uint64_t bits, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) bytes_[at + i] = static_cast<char>(bits >> (8 * i));
  }

 private:
  // As addresses, so that a cursor never points past its limit.
  bool Fits(std::size_t width) const {
    return reinterpret_cast<std::uintptr_t>(next_) + width <=
           reinterpret_cast<std::uintptr_t>(limit_);
  }
  // The cursor at the start of the stream's own bytes and the limit at their end: all of them room
  // for a writing stream, all to read for a reading one.
  void Rewind() {
    next_ = bytes_.data();
    limit_ = next_ + bytes_.size();
  }
  // A writing stream's bytes run ahead of what it wrote, so that a value costs no reallocation
  // test of the string's own.
  void MakeRoom(std::size_t size) {
    if (size <= bytes_.size()) return;
    const std::size_t written = this->size();
    bytes_.resize(std::max(size, 2 * bytes_.size() + 64));
    Rewind();
    next_ += written;
  }
  // A short read leaves nothing to read, so that every later read, which moves a byte or more,
  // fails on the bounds alone.
  bool CanRead(std::size_t size) {
    if (size <= remaining()) return true;
    ran_short_ = true;
    limit_ = next_;
    return false;
  }

  std::string bytes_;  // Of a writing stream, or of a reading one that holds its own copy.
  char* next_ = nullptr;
  char* limit_ = nullptr;
  bool ran_short_ = false;
};

}  // namespace simhost
