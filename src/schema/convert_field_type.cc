// The conversions follow C's rules where those are defined ("%d", "%f", strtol, strtod), but never
// depend on the locale, and define the cases that C leaves undefined: a floating-point value that
// an integer kind cannot hold is no value, like text that is no number.

#include "schema/convert_field_type.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>
#include <type_traits>

#include "schema/paused_tracking.h"
#include "util/catch_all.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

static_assert(std::numeric_limits<double>::is_iec559, "a double beyond the range of float must become an infinity");

// Handles are never converted, into or out of.
template <typename T>
constexpr bool kConvertible = !std::is_same_v<T, YrHandle>;

// A char field is signed, on every platform.
template <typename T>
using Arithmetic = std::conditional_t<std::is_same_v<T, char>, signed char, T>;

// The value truncated toward zero, when To can hold it. 2^digits is the first value above To's
// range, and exact as a double; NaN fails both tests.
template <typename To>
std::optional<To> Truncated(double value) {
  const double above = std::ldexp(1.0, std::numeric_limits<Arithmetic<To>>::digits);
  const double lowest = std::is_signed_v<Arithmetic<To>> ? -above : 0.0;
  const double truncated = std::trunc(value);
  if (!(truncated >= lowest && truncated < above)) return std::nullopt;
  return static_cast<To>(static_cast<Arithmetic<To>>(truncated));
}

// Integers are cut to the new width in two's complement, after sign extension of a signed one.
template <typename To, typename From>
std::optional<To> ConvertNumber(From value) {
  if constexpr (std::is_same_v<To, bool>) {
    return value != 0;
  } else if constexpr (std::is_floating_point_v<From> && std::is_integral_v<To>) {
    return Truncated<To>(value);
  } else {
    return static_cast<To>(static_cast<Arithmetic<From>>(value));
  }
}

// Room for "%f" of the largest double: sign, 309 digits, point, six decimals.
constexpr std::size_t kTextRoom = 1 + std::numeric_limits<double>::max_exponent10 + 1 + 1 + 6;

// Decimal digits with a minus sign if negative; "%f" for floating point; 0 or 1 for a bool.
template <typename From>
std::optional<YrBytes> FormatNumber(From value) {
  char text[kTextRoom];
  std::to_chars_result end{text, std::errc()};
  if constexpr (std::is_same_v<From, bool>) {
    *end.ptr++ = value ? '1' : '0';
  } else if constexpr (std::is_floating_point_v<From>) {
    end = std::to_chars(text, text + sizeof text, double{value}, std::chars_format::fixed, 6);
  } else {
    end = std::to_chars(text, text + sizeof text, static_cast<Arithmetic<From>>(value));
  }
  if (end.ec != std::errc()) return std::nullopt;
  return YrBytes(text, end.ptr);
}

// The bytes before the first zero byte.
std::string_view TextOf(const YrBytes& bytes) {
  return std::string_view(bytes).substr(0, bytes.find('\0'));
}

constexpr bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Past the white space and a plus sign, where from_chars can start: it takes a minus sign itself,
// but neither white space nor a plus.
std::optional<std::string_view> NumberStart(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  if (text.empty() || text.front() != '+') return text;
  text.remove_prefix(1);
  if (!text.empty() && text.front() == '-') return std::nullopt;
  return text;
}

// Reads a number at the start of the text and ignores what follows it.
template <typename Parsed>
std::optional<Parsed> ParseStart(std::string_view text) {
  Parsed value{};
  const std::from_chars_result end = std::from_chars(text.data(), text.data() + text.size(), value);
  if (end.ec != std::errc()) return std::nullopt;
  return value;
}

// Integer kinds up to 32 bits and bool parse a 32-bit integer and cut it; the 64-bit kinds parse a
// 64-bit one; floating point parses directly.
template <typename To>
std::optional<To> ParseNumber(const YrBytes& bytes) {
  const std::optional<std::string_view> start = NumberStart(TextOf(bytes));
  if (!start) return std::nullopt;
  if constexpr (std::is_floating_point_v<To>) {
    return ParseStart<To>(*start);
  } else {
    using Parsed = std::conditional_t<(sizeof(To) > 4), std::int64_t, std::int32_t>;
    const std::optional<Parsed> parsed = ParseStart<Parsed>(*start);
    return parsed ? ConvertNumber<To>(*parsed) : std::nullopt;
  }
}

// The value for the new field, or none when the old value does not fit it.
template <typename From, typename To>
std::optional<YrElement<To>> Converted(const YrElement<From>& value) {
  if constexpr (kIsData<From> && kIsData<To>) {
    return value;
  } else if constexpr (kIsData<From>) {
    return ParseNumber<To>(value);
  } else if constexpr (kIsData<To>) {
    const std::optional<YrBytes> text = FormatNumber(value);
    return text ? std::optional<YrBytes>(*text + '\0') : std::nullopt;
  } else {
    return ConvertNumber<To>(value);
  }
}

// A copy: the new field may be written while the old one's bytes are still in use.
template <typename T>
YrElement<T> ReadCopy(const YrFieldStore& store, std::uint32_t id) {
  YrReadOut<T> out{};
  store.Read<T>(id, out);
  if constexpr (kIsData<T>) {
    return out ? *out : YrBytes();
  } else {
    return out;
  }
}

template <typename From, typename To>
void Carry(YrFieldStore store, std::uint32_t old_field, std::uint32_t new_field) {
  const std::optional<YrElement<To>> value = Converted<From, To>(ReadCopy<From>(store, old_field));
  if (value) store.Write<To>(new_field, *value);
}

bool IsConvertible(const YrFieldStore& store, std::uint32_t id) {
  return store.FieldKind(id) == YR_LABEL_SINGLE && store.FieldType(id) != YR_TYPE_HANDLE;
}

void Dispatch(YrFieldStore store, std::uint32_t old_field, std::uint32_t new_field) {
  VisitKind(store.FieldType(old_field), [&](auto from) {
    VisitKind(store.FieldType(new_field), [&](auto to) {
      using From = typename decltype(from)::Type;
      using To = typename decltype(to)::Type;
      if constexpr (kConvertible<From> && kConvertible<To>) {
        Carry<From, To>(store, old_field, new_field);
      }
    });
  });
}

}  // namespace

void ConvertFieldType(YrEntityData& data, std::uint32_t old_field,
                      std::uint32_t new_field) noexcept {
  YrFieldStore store = data.SelectStore(true);
  if (!IsConvertible(store, old_field) || !IsConvertible(store, new_field)) return;
  const auto paused = PauseTracking(data.GetChangeState());
  // Out of memory, the new field keeps its value.
  RunsToEnd([&] { Dispatch(store, old_field, new_field); });
}

}  // namespace TALVOR::KIVAN::DB::detail
