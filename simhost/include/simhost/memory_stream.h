// The simulated host's stream: little-endian values in a byte string. The part file is made of
// these, and a test can use one to stream a single record.

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "host/orra/api.h"
#include "host/orra/stream.h"

namespace simhost {

class ORRA_API MemoryStream : public YrOmStream {
 public:
  MemoryStream() : YrOmStream{1} {}                                                      // Writes.
  explicit MemoryStream(std::string bytes) : YrOmStream{0}, bytes_(std::move(bytes)) {}  // Reads.

  const std::string& bytes() const { return bytes_; }
  std::size_t size() const { return bytes_.size(); }
  void reserve(std::size_t size) { bytes_.reserve(size); }
  std::string take_bytes() { return std::exchange(bytes_, {}); }
  std::size_t remaining() const { return bytes_.size() - position_; }

  // Whether a read has run past the end. Every later read then fails as well.
  bool ran_short() const { return ran_short_; }

  // Moves the low `width` bytes of `bits`; false, with `bits` untouched, on a short read. Inline:
  // every value of every record goes through it.
  bool MoveBits(std::uint64_t& bits, std::size_t width) {
    if (direction != 0) {
      for (std::size_t i = 0; i < width; ++i) bytes_.push_back(static_cast<char>(bits >> (8 * i)));
      return true;
    }
    if (!CanRead(width)) return false;
    std::uint64_t read = 0;
    for (std::size_t i = 0; i < width; ++i) {
      read |= std::uint64_t{static_cast<unsigned char>(bytes_[position_ + i])} << (8 * i);
    }
    position_ += width;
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
  bool CanRead(std::size_t size) {
    if (size > remaining()) ran_short_ = true;
    return !ran_short_;
  }

  std::string bytes_;
  std::size_t position_ = 0;
  bool ran_short_ = false;
};

}  // namespace simhost
