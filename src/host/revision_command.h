// The age test of the active part file that the command "YrDbRevision" runs once a part is loaded:
// whether its first line says that an old version of the library wrote it.

#pragma once

#include <string_view>

namespace TALVOR::KIVAN::DB::detail {

// Whether a first line marks a legacy part: a line without "Kivan," followed by a number and a
// comma is legacy, and so is one whose number is not above 1.29999. Independent of the locale.
bool IsLegacyFirstLine(std::string_view line);

// False when no part is active or its file cannot be read up to a first line; otherwise the answer
// for that line. Never throws.
bool IsLegacyPart();

}  // namespace TALVOR::KIVAN::DB::detail
