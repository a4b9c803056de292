#include "fuzz/solver_prefs.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/fuzz_inputs.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

namespace fs = std::filesystem;

void Replay(const std::string& input) {
  ReadSolverPrefsFuzzInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
}

// Each seed is a text that the writer stored or a module might have; the replay aborts when one
// that parses does not write and parse back to the same preference.
TEST(SolverPrefsFuzzInput, ReadsEverySeedAndWritesItBack) {
  const std::vector<fs::path> seeds = FilesIn(YRDB_SOLVER_PREFS_SEEDS);
  ASSERT_FALSE(seeds.empty());
  for (const fs::path& seed : seeds) {
    SCOPED_TRACE(seed.filename().string());
    Replay(Contents(seed));
  }
}

// Each kept input once crashed the fuzzer; the replay aborts if one still does.
TEST(SolverPrefsFuzzInput, SurvivesEveryInputThatOnceCrashedIt) {
  for (const fs::path& input : FilesIn(YRDB_SOLVER_PREFS_CRASHES)) {
    SCOPED_TRACE(input.filename().string());
    Replay(Contents(input));
  }
}

}  // namespace
}  // namespace TALVOR::KIVAN::DB::detail
