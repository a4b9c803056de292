// What writing and reading a part costs through the simulated host's file: 100,000 entities of the
// typical type (see typical_entity.h). And reading one block of 100,000 fields whose ids
// come in ascending or in descending order, which must cost about the same.

#include <cstdio>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "fresh_part.h"

#include "host/obj_record.h"
#include "host/persist.h"
#include "simhost/control.h"
#include "simhost/memory_stream.h"
#include "typical_entity.h"
#include "util/process_wide.h"
#include "yrdb/init.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

// Times two paths: a whole part written to and read from one temporary file, and a single scalar
// block decoded from memory. The part benchmarks fill a fresh simulated part before the timed loop
// and turn the file's size into a byte rate after it. The block benchmark builds its bytes once,
// then decodes them into a new, empty store on each pass, so the order of the ids is what differs
// between its two runs.
constexpr int kEntities = 100000;

const std::string& PartPath() {
  static const std::string path =
      (std::filesystem::temp_directory_path() / "yrdb_record_bench.part").string();
  return path;
}

YrFactory& StartWithTypicalType() {
  yrdb_bench::StartInFreshPart();
  return RegisterTypicalEntity();
}

// Each entity links to the one made before it.
void FillPart(YrFactory& factory) {
  int previous = -1;
  for (int i = 0; i < kEntities; ++i) {
    auto* entity = static_cast<YrObjEntity*>(factory.CreateWithDefaults());
    entity->GetData()->SelectStore(true).Write<YrHandle>(kTypicalLinkField, previous);
    // Replaces previous with the new entity's index, so the link must be written before this call.
    // The first entity's link is written from -1.
    SaveEntityObj(entity, previous);
  }
}

// Takes the file's size from disk, so it must run while the file still exists.
void CountPart(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * kEntities);
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(std::filesystem::file_size(PartPath())));
}

void PartWrite(benchmark::State& state) {
  FillPart(StartWithTypicalType());
  for (auto _ : state) {
    if (!simhost::WritePart(PartPath()).ok()) state.SkipWithError("the part was not written");
  }
  CountPart(state);
}
BENCHMARK(PartWrite)->Unit(benchmark::kMillisecond);

void PartRead(benchmark::State& state) {
  FillPart(StartWithTypicalType());
  // Makes the file here, untimed, so that this benchmark does not depend on PartWrite having run.
  simhost::WritePart(PartPath());
  for (auto _ : state) {
    if (!simhost::ReadPart(PartPath()).ok()) state.SkipWithError("the part was not read");
  }
  CountPart(state);
  simhost::Reset();
  std::remove(PartPath().c_str());
}
BENCHMARK(PartRead)->Unit(benchmark::kMillisecond);

// A scalar block of int fields, by ascending or descending id.
std::string ScalarBlock(std::uint32_t fields, bool descending) {
  simhost::MemoryStream out;
  YrChangeState state(false);
  YrFieldMaps maps;
  YrFieldStore store(maps, YrSide::kExternal, &state);
  for (std::uint32_t i = 0; i < fields; ++i) store.AddField<int>(i, static_cast<int>(i));
  WriteScalarBlock(&out, store);
  const std::string written(out.bytes());
  if (!descending) return written;

  std::string bytes = written;
  // A head of 5 bytes, then 9 bytes per field. With 3 fields, the entries at 5, 14 and 23 are
  // filled from 23, 14 and 5.
  constexpr std::size_t kHead = 5, kEntry = 9;
  for (std::uint32_t i = 0; i < fields; ++i) {
    // Copies from the untouched written, since the first half of bytes is already overwritten when
    // the second half needs it. Equal lengths keep the later offsets valid.
    bytes.replace(kHead + i * kEntry, kEntry, written, kHead + (fields - 1 - i) * kEntry,
                  kEntry);
  }
  return bytes;
}

void ReadScalarBlockOf(benchmark::State& state) {
  const auto fields = static_cast<std::uint32_t>(state.range(0));
  const std::string bytes = ScalarBlock(fields, state.range(1) != 0);
  for (auto _ : state) {
    // Stream, maps and store are new on each pass, so their construction is timed too.
    simhost::MemoryStream in(bytes);
    YrChangeState change_state(true);
    YrFieldMaps maps;
    YrFieldStore store(maps, YrSide::kExternal, &change_state);
    if (ReadScalarBlock(&in, store) != 0) state.SkipWithError("the block was not read");
    benchmark::DoNotOptimize(store.Values().size());
  }
  state.SetItemsProcessed(state.iterations() * fields);
}
BENCHMARK(ReadScalarBlockOf)
    ->ArgNames({"fields", "descending"})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace TALVOR::KIVAN::DB::detail
