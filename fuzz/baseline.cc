/*
 * Splits one input into two texts, checks each alone, then compares them both ways. The pair's
 * answers are dropped, as arbitrary texts have no known right one.
 */
#include "fuzz/baseline.h"

#include <cstdlib>
#include <string>

#include "schema/baseline_record.h"
#include "yrdb/entity_baseline.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

void Ignore(const char*) {}

// The invariants of one text on its own.
void CheckAlone(const std::string& text) {
  const YrParsedBaseline parsed = ParseBaseline(text);
  const bool readable = parsed.complete && !parsed.records.empty();
  if (YrEntityBaseline::IsBaselineCompatibleByData(text, text, Ignore)) std::abort();
  // The padding keeps the texts from being identical, which alone would answer false, so the
  // result depends on the parse.
  if (YrEntityBaseline::IsBaselineCompatibleByData(text, " " + text + "\n", Ignore) != readable) {
    std::abort();
  }
}

}  // namespace

int CompareBaselineFuzzInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\0');
  // Input a, NUL, b, NUL, c gives a as the old text and b, NUL, c as the new.
  const std::string old_text = input.substr(0, split);
  const std::string new_text = split == std::string::npos ? input : input.substr(split + 1);
  CheckAlone(old_text);
  if (split != std::string::npos) CheckAlone(new_text);
  YrEntityBaseline::IsBaselineCompatibleByData(old_text, new_text, Ignore);
  YrEntityBaseline::IsBaselineCompatibleByData(new_text, old_text, Ignore);
  return 0;
}

}  // namespace TALVOR::KIVAN::DB::detail
