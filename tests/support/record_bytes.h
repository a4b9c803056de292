// Object records spelt out byte by byte, little-endian as the simulated host's stream has them, so
// that a test can state a record as its layout reads.

#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace TALVOR::KIVAN::DB::detail {

class RecordBytes {
 public:
  RecordBytes& U8(std::uint8_t value) { return Put(value); }
  RecordBytes& U16(std::uint16_t value) { return Put(value); }
  RecordBytes& U32(std::uint32_t value) { return Put(value); }
  RecordBytes& I32(std::int32_t value) { return Put(value); }
  RecordBytes& U64(std::uint64_t value) { return Put(value); }
  RecordBytes& F64(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return Put(bits);
  }
  RecordBytes& Raw(const std::string& bytes) {
    bytes_ += bytes;
    return *this;
  }
  RecordBytes& Then(const RecordBytes& more) { return Raw(more.bytes_); }

  // A length and the bytes.
  RecordBytes& Text(const std::string& bytes) {
    return U32(static_cast<std::uint32_t>(bytes.size())).Raw(bytes);
  }

  const std::string& str() const { return bytes_; }

  // ---- Blocks

  static RecordBytes Header(std::uint8_t kind, std::uint32_t module, std::uint32_t type,
                            std::uint16_t version) {
    return RecordBytes().U8(1).U8(kind).U32(module).U32(type).U16(version);
  }
  static RecordBytes NoGeomGroups() { return RecordBytes().U8(2).U32(0); }
  static RecordBytes NoObjectGroups() { return RecordBytes().U8(3).I32(0); }
  static RecordBytes NoScalars() { return RecordBytes().U8(6).U32(0); }
  static RecordBytes NoGroups() { return RecordBytes().U8(7).I32(0); }

  // An entity of (1, 11), a type that no test registers, at version 3 whose external store has
  // these blocks. Its upgrade after the read adds nothing.
  static RecordBytes Entity(const RecordBytes& scalars, const RecordBytes& groups = NoGroups()) {
    return Header(3, 1, 11, 3)
        .Then(NoGeomGroups())
        .U8(4)
        .Then(scalars)
        .Then(groups)
        .U8(5)
        .Then(NoScalars())
        .Then(NoGroups());
  }

 private:
  template <typename T>
  RecordBytes& Put(T value) {
    for (std::size_t i = 0; i < sizeof value; ++i) {
      bytes_ += static_cast<char>(static_cast<std::uint64_t>(value) >> (8 * i));
    }
    return *this;
  }

  std::string bytes_;
};

}  // namespace TALVOR::KIVAN::DB::detail
