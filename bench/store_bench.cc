// What changes and copies of a data block cost, by the block's size.

#include <memory>

#include <benchmark/benchmark.h>

#include "store/obj_data.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

// The block has tracking on and its change state begun before any field goes in; both builders
// below start from it.
std::unique_ptr<YrEntityData> StartedBlock() {
  auto block = MakeEntityData(1, 10, 1, /*tracking=*/true);
  block->GetChangeState().Begin();
  return block;
}

std::unique_ptr<YrEntityData> BlockOfScalars(std::uint32_t fields) {
  auto block = StartedBlock();
  // The ids run from 0 without a gap, so the field fields / 3 that the scalar benchmarks write
  // exists: 3 of 10, 33 of 100, 333 of 1000.
  for (std::uint32_t id = 0; id < fields; ++id) block->SelectStore(true).AddField<int>(id, 0);
  return block;
}

// Of every ten fields, one is byte data and one a group of sixteen.
std::unique_ptr<YrEntityData> MixedBlock(std::uint32_t fields) {
  auto block = StartedBlock();
  YrFieldStore store = block->SelectStore(true);
  for (std::uint32_t id = 0; id < fields; ++id) {
    // With 100 fields this makes 10 of byte data, 10 groups and 80 ints.
    if (id % 10 == 0) {
      store.AddField<YrData<char>>(id, YrBytes(32, 'x'));
    } else if (id % 10 == 1) {
      store.AddGroupFieldFilled<double>(id, 1.0, 16);
    } else {
      store.AddField<int>(id, 0);
    }
  }
  return block;
}

// A whole undo step: the snapshot replaces the previous one, and the change has to copy.
template <typename Change>
void MeasureFirstChange(benchmark::State& state, YrEntityData& block, Change change) {
  // Made once outside the loop, so its construction is not timed.
  YrEntityData snapshot(/*tracking=*/true);
  for (auto _ : state) {
    // This reset and the snapshot have to run on each pass, or only the first write would be a
    // first change. Both are inside the timed loop and count in the figure.
    block.GetChangeState().ResetCopies();
    block.SnapshotTo(snapshot);
    benchmark::DoNotOptimize(change(block.SelectStore(true)));
  }
}

void ScalarWriteFirstInChangeSet(benchmark::State& state) {
  const auto fields = static_cast<std::uint32_t>(state.range());
  // The temporary block lives until the end of this full expression, so the reference stays valid
  // for the whole measurement.
  MeasureFirstChange(state, *BlockOfScalars(fields),
                     [fields](YrFieldStore store) { return store.Write<int>(fields / 3, 1); });
}
BENCHMARK(ScalarWriteFirstInChangeSet)->Arg(10)->Arg(100)->Arg(1000);

void ScalarWriteLaterInChangeSet(benchmark::State& state) {
  const auto fields = static_cast<std::uint32_t>(state.range());
  const auto block = BlockOfScalars(fields);
  // Without a snapshot or a reset between passes, only the first pass can be a first change.
  for (auto _ : state) benchmark::DoNotOptimize(block->SelectStore(true).Write<int>(fields / 3, 1));
}
BENCHMARK(ScalarWriteLaterInChangeSet)->Arg(10)->Arg(100)->Arg(1000);

void GroupWriteFirstAfterSnapshot(benchmark::State& state) {
  const auto block = StartedBlock();
  block->SelectStore(true).AddGroupFieldFilled<double>(1, 0.0, state.range());
  // The write sets one element whatever the group's size, so time that grows with the argument
  // comes from the snapshot and the copy.
  MeasureFirstChange(state, *block,
                     [](YrFieldStore store) { return store.WriteGroup<double>(1, 0, 1.0); });
}
BENCHMARK(GroupWriteFirstAfterSnapshot)->Arg(10)->Arg(1000)->Arg(100000);

// Includes making and destroying the target block.
template <void (YrEntityData::*kCopyTo)(YrEntityData&) const>
void CopyBlock(benchmark::State& state) {
  const auto block = MixedBlock(state.range());
  for (auto _ : state) {
    const auto copy = std::make_unique<YrEntityData>(/*tracking=*/true);
    (*block.*kCopyTo)(*copy);
    benchmark::DoNotOptimize(copy.get());
  }
}
// The copying method is a template argument, so both benchmarks share one body and differ only in
// that call.
BENCHMARK(CopyBlock<&YrEntityData::SnapshotTo>)->Name("Snapshot")->Arg(10)->Arg(100)->Arg(1000);
BENCHMARK(CopyBlock<&YrEntityData::DeepCopyTo>)->Name("DeepCopy")->Arg(10)->Arg(100)->Arg(1000);

}  // namespace
}  // namespace TALVOR::KIVAN::DB::detail
