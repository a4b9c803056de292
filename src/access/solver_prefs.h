// The stored text of a task's solver preference: a compact JSON object {"type":..,"format":..}
// whose two strings each end with a NUL character, followed by one NUL byte in the field.

#pragma once

#include <cstddef>

#include "store/kinds.h"

namespace TALVOR::KIVAN::DB::detail {

// The field value for a type and a format: the text and one NUL byte. Each value gets a NUL
// unless its bytes already end with one; a null pointer counts as no bytes.
YrBytes SolverPrefText(YrData<char> type, YrData<char> format);

// One preference as read back: each part is its string up to the first NUL character plus one NUL
// byte, or empty when the text has no string member of that name.
struct YrSolverPref {
  YrBytes type;
  YrBytes format;
};

// Parses stored bytes, which are outside input: the text ends at the first NUL byte or at `size`,
// nothing past them is read, and the encoding is not checked. False when the text is no JSON; a
// JSON text that is no object gives an empty preference.
bool ParseSolverPref(const char* bytes, std::size_t size, YrSolverPref& pref);

}  // namespace TALVOR::KIVAN::DB::detail
