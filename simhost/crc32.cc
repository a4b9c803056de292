// The folding follows Gopal et al., "Fast CRC Computation for Generic Polynomials Using PCLMULQDQ
// Instruction" (Intel, 2009), with its constants for the bit-reflected polynomial of zlib's CRC:
// four lanes of sixteen bytes are each multiplied forward past the next 64 bytes and added in,
// then folded into one lane, then into 64 and 32 bits, and reduced by Barrett's method. The bytes
// that do not fill a lane of sixteen go through zlib.

#include "crc32.h"

#include <zlib.h>

#include <cstddef>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define SIMHOST_FOLDED_CRC 1
#else
#define SIMHOST_FOLDED_CRC 0
#endif

namespace simhost {
namespace {

std::uint32_t ZlibCrc(std::uint32_t crc, const char* bytes, std::size_t size) {
  return static_cast<std::uint32_t>(crc32_z(crc, reinterpret_cast<const Bytef*>(bytes), size));
}

#if SIMHOST_FOLDED_CRC

constexpr std::size_t kLane = 16;
constexpr std::size_t kLanes = 4 * kLane;  // The fewest bytes that the folding takes.

#define SIMHOST_CLMUL __attribute__((target("pclmul,sse4.1")))

SIMHOST_CLMUL __m128i Load(const char* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// `lane` multiplied past the bytes that the constants `k` stand for, plus `next`.
SIMHOST_CLMUL __m128i FoldInto(__m128i lane, __m128i k, __m128i next) {
  const __m128i low = _mm_clmulepi64_si128(lane, k, 0x00);
  const __m128i high = _mm_clmulepi64_si128(lane, k, 0x11);
  return _mm_xor_si128(_mm_xor_si128(high, low), next);
}

// The register of the CRC (zlib's value, inverted) after `size` bytes, a multiple of the lane
// and at least kLanes, from the register `crc`.
SIMHOST_CLMUL std::uint32_t Fold(const char* bytes, std::size_t size, std::uint32_t crc) {
  const __m128i k1k2 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);
  const __m128i k3k4 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);
  const __m128i k5 = _mm_set_epi64x(0, 0x0163cd6124);
  const __m128i poly = _mm_set_epi64x(0x01f7011641, 0x01db710641);  // Barrett's u and P.
  const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);

  __m128i x1 = _mm_xor_si128(Load(bytes), _mm_cvtsi32_si128(static_cast<int>(crc)));
  __m128i x2 = Load(bytes + kLane), x3 = Load(bytes + 2 * kLane), x4 = Load(bytes + 3 * kLane);
  const char* at = bytes + kLanes;
  const char* const end = bytes + size;
  for (; end - at >= static_cast<std::ptrdiff_t>(kLanes); at += kLanes) {
    x1 = FoldInto(x1, k1k2, Load(at));
    x2 = FoldInto(x2, k1k2, Load(at + kLane));
    x3 = FoldInto(x3, k1k2, Load(at + 2 * kLane));
    x4 = FoldInto(x4, k1k2, Load(at + 3 * kLane));
  }
  x1 = FoldInto(x1, k3k4, x2);
  x1 = FoldInto(x1, k3k4, x3);
  x1 = FoldInto(x1, k3k4, x4);
  for (; at != end; at += kLane) x1 = FoldInto(x1, k3k4, Load(at));

  // 128 bits to 64, then to 32 and the carry of the last multiplication.
  x2 = _mm_clmulepi64_si128(x1, k3k4, 0x10);
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x2);
  x2 = _mm_srli_si128(x1, 4);
  x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), k5, 0x00), x2);

  // Barrett reduction to 32 bits.
  x2 = _mm_and_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), poly, 0x10), low32);
  x2 = _mm_clmulepi64_si128(x2, poly, 0x00);
  return static_cast<std::uint32_t>(_mm_extract_epi32(_mm_xor_si128(x1, x2), 1));
}

bool CanFold() {
  static const bool can = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  return can;
}

#endif

}  // namespace

std::uint32_t Crc32(std::string_view bytes) {
  std::uint32_t crc = 0;
  const char* at = bytes.data();
  std::size_t size = bytes.size();
#if SIMHOST_FOLDED_CRC
  if (size >= kLanes && CanFold()) {
    const std::size_t folded = size - size % kLane;
    crc = ~Fold(at, folded, ~crc);
    at += folded;
    size -= folded;
  }
#endif
  return ZlibCrc(crc, at, size);
}

}  // namespace simhost
