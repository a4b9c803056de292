/*
 * Replays kept inputs through CompareBaselineFuzzInput as ordinary tests, without a fuzzer. Each
 * test lists a folder with FilesIn and passes the bytes of each file to Replay. An empty seed
 * folder fails its test, while an empty crash folder passes.
 */
#include "fuzz/baseline.h"

#include <gtest/gtest.h>

#include "support/fuzz_inputs.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

void Replay(const std::string& input) {
  CompareBaselineFuzzInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
}

// The replay aborts if an input breaks one of the comparison's invariants.
TEST(BaselineFuzzInput, ComparesEverySeed) {
  const std::vector<fs::path> seeds = FilesIn(YRDB_BASELINE_SEEDS);
  ASSERT_FALSE(seeds.empty());
  for (const fs::path& seed : seeds) {
    SCOPED_TRACE(seed.filename().string());
    Replay(Contents(seed));
  }
}

TEST(BaselineFuzzInput, SurvivesEveryInputThatOnceCrashedIt) {
  for (const fs::path& input : FilesIn(YRDB_BASELINE_CRASHES)) {
    SCOPED_TRACE(input.filename().string());
    Replay(Contents(input));
  }
}

}  // namespace
}  // namespace TALVOR::KIVAN::DB::detail
