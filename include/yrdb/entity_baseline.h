// YrEntityBaseline: the schema baseline, a JSON text of the registered entity types, and the tests
// that tell whether a module's new baseline can read data written under an old one.

#pragma once

#include <string>

#include "yrdb/export.h"

namespace TALVOR::KIVAN::DB {

// Receives the message of the first problem that a compatibility test finds.
using YrBaselineReport = void (*)(const char* message);

// Holds nothing; every member is static. A baseline file starts with a line that begins with
// "YR_Kivan"; the rest of the file is the baseline text. Nothing here changes the registry or
// writes a file, and nothing is shown to the user.
class YRDB_EXPORT YrEntityBaseline {
 public:
  YrEntityBaseline() = default;
  YrEntityBaseline(const YrEntityBaseline&) = default;
  YrEntityBaseline& operator=(const YrEntityBaseline&) = default;
  ~YrEntityBaseline() = default;

  // The baseline of the schema registered now; the empty text when memory runs out.
  static std::string GetCurrentBaseline();

  // The text after the marker line, or the empty text when the file cannot be read or its first
  // line does not begin with the marker.
  static std::string GetBaselineByFile(const std::string& path);

  // Whether data written under the old baseline reads under the new one: every type of the old
  // baseline is in the new one, at the same version with the same fields and properties, or at a
  // higher version with at least the old fields. Identical texts, an empty text and a text that
  // does not parse in full are false. report, which may be null, gets at most one message.
  static bool IsBaselineCompatibleByData(const std::string& old_text, const std::string& new_text,
                                         YrBaselineReport report);
  static bool IsBaselineCompatibleByFile(const std::string& old_path, const std::string& new_path,
                                         YrBaselineReport report);

  // Whether both texts are non-empty and identical byte for byte. report is never called.
  static bool IsBaselineEqualByData(const std::string& old_text, const std::string& new_text,
                                    YrBaselineReport report);
  static bool IsBaselineEqualByFile(const std::string& old_path, const std::string& new_path,
                                    YrBaselineReport report);
};

}  // namespace TALVOR::KIVAN::DB
