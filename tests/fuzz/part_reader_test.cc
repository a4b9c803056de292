/*
 * Replays kept inputs through ReadPartFuzzInput as ordinary tests, one file at a time. Seeds must
 * exist and must also read without an error; crash inputs only have to be survived, and there may
 * be none.
 */
#include "fuzz/part_reader.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fuzz/fuzz_inputs.h"
#include "simhost/control.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

namespace fs = std::filesystem;

void Replay(const std::string& input) {
  ReadPartFuzzInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
}

TEST(PartReaderFuzzInput, ReadsEverySeedAsAWholePart) {
  const std::vector<fs::path> seeds = FilesIn(YRDB_FUZZ_SEEDS);
  ASSERT_FALSE(seeds.empty());
  for (const fs::path& seed : seeds) {
    SCOPED_TRACE(seed.filename().string());
    Replay(Contents(seed));
    // Replay reports no result, so the seed is sealed and read once more to see the error text.
    EXPECT_EQ(simhost::ReadPartBytes(simhost::SealPartBytes(Contents(seed))).error, "");
    simhost::DropPart();
  }
}

// Each kept input once crashed the fuzzer; the replay aborts if one still does.
TEST(PartReaderFuzzInput, SurvivesEveryInputThatOnceCrashedIt) {
  for (const fs::path& input : FilesIn(YRDB_FUZZ_CRASHES)) {
    SCOPED_TRACE(input.filename().string());
    Replay(Contents(input));
  }
}

}  // namespace
}  // namespace TALVOR::KIVAN::DB::detail
