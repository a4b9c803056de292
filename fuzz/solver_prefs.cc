#include "fuzz/solver_prefs.h"

#include <cstdlib>

#include "access/solver_prefs.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

YrData<char> View(const YrBytes& bytes) {
  return {bytes.data(), static_cast<unsigned int>(bytes.size())};
}

// What was read is written again with an empty value for a missing one, which reads as one NUL.
void RequireRoundTrip(const YrSolverPref& read) {
  const YrBytes text = SolverPrefText(View(read.type), View(read.format));
  YrSolverPref again;
  if (!ParseSolverPref(text.data(), text.size(), again)) std::abort();
  const auto same = [](const YrBytes& first, const YrBytes& second) {
    return first.empty() ? second == YrBytes(1, '\0') : first == second;
  };
  if (!same(read.type, again.type) || !same(read.format, again.format)) std::abort();
}

}  // namespace

int ReadSolverPrefsFuzzInput(const std::uint8_t* data, std::size_t size) {
  YrSolverPref pref;
  if (ParseSolverPref(reinterpret_cast<const char*>(data), size, pref)) RequireRoundTrip(pref);
  return 0;
}

}  // namespace TALVOR::KIVAN::DB::detail
