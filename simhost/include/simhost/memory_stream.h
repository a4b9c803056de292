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

class ORRA_API MemoryStream : public YrOmStream {
 public:
  // Marks the reading stream that reads bytes it does not own.
  struct Borrowed {};

  MemoryStream() : YrOmStream{1} {}  // Writes.
  explicit MemoryStream(std::string bytes)  // Reads its own copy.
      : YrOmStream{0}, bytes_(std::move(bytes)), next_(bytes_.data()), limit_(next_ + bytes_.size()) {}
  // Reads `bytes`, which must outlive the stream unchanged: a part file's records are read where
  // they stand in the file.
  MemoryStream(std::string_view bytes, Borrowed)
      : YrOmStream{0}, next_(bytes.data()), limit_(next_ + bytes.size()) {}
  // A reading stream points into its own bytes.
  MemoryStream(const MemoryStream&) = delete;
  MemoryStream& operator=(const MemoryStream&) = delete;

  // Those written, until the next write.
  std::string_view bytes() const { return {bytes_.data(), end_}; }
  std::size_t size() const { return end_; }
  void reserve(std::size_t size) { MakeRoom(size); }
  std::string take_bytes() {
    bytes_.resize(std::exchange(end_, 0));
    return std::exchange(bytes_, {});
  }
  void clear() { end_ = 0; }  // Drops what was written, keeping the room.
  std::size_t remaining() const { return static_cast<std::size_t>(limit_ - next_); }

  // Of a writing stream: whether `width` more bytes go in without the stream's growing.
  bool HasRoomFor(std::size_t width) const { return direction == 0 || end_ + width <= bytes_.size(); }

  // Whether a read has run past the end. Every later read then fails as well.
  bool ran_short() const { return ran_short_; }

  // Moves the low `width` bytes of `bits`; false, with `bits` untouched, on a short read. Inline:
  // every value of every record goes through it.
  bool MoveBits(std::uint64_t& bits, std::size_t width) {
    // Through a copy of its own, so that the compiler moves the value at once.
    unsigned char little[8];
    if (direction != 0) {
      MakeRoom(end_ + width);
      for (std::size_t i = 0; i < width; ++i) little[i] = static_cast<unsigned char>(bits >> (8 * i));
      std::memcpy(&bytes_[end_], little, width);
      end_ += width;
      return true;
    }
    if (!CanRead(width)) return false;
    std::uint64_t read = 0;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::memcpy(&read, next_, width);
#else
    std::memcpy(little, next_, width);
    for (std::size_t i = 0; i < width; ++i) read |= std::uint64_t{little[i]} << (8 * i);
#endif
    next_ += width;
    bits = read;
    return true;
  }

  // Moves a 32-bit length and that many bytes.
  bool MoveText(std::string& text);

  // Of a writing stream: puts the low `width` bytes of `bits` over those written at `at`.
  void Overwrite(std::size_t at, std::uint64_t bits, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) bytes_[at + i] = static_cast<char>(bits >> (8 * i));
  }

 private:
  // A writing stream's bytes run ahead of what it wrote, so that a value costs no reallocation
  // test of the string's own.
  void MakeRoom(std::size_t size) {
    if (size > bytes_.size()) bytes_.resize(std::max(size, 2 * bytes_.size() + 64));
  }
  // A short read leaves nothing to read, so that every later read, which moves a byte or more,
  // fails on the bounds alone.
  bool CanRead(std::size_t size) {
    if (size <= remaining()) return true;
    ran_short_ = true;
    limit_ = next_;
    return false;
  }

  std::string bytes_;
  std::size_t end_ = 0;      // Of what a writing stream wrote.
  const char* next_ = nullptr;  // What a reading stream reads next, up to limit_.
  const char* limit_ = nullptr;
  bool ran_short_ = false;
};

}  // namespace simhost
