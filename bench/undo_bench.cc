// What one undoable edit costs: an int written in each of many stored entities while the host keeps
// a block's state at its first touch, then the edit ended; and what the undo history holds for
// each entity afterwards.

#include <vector>

#include <benchmark/benchmark.h>

#include "fresh_part.h"
#include "heap_in_use.h"
#include "host/persist.h"
#include "simhost/control.h"
#include "typical_entity.h"
#include "yrdb/handle.h"
#include "yrdb/helper_pimpl.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

using Access = YrHelper::YrHelperPimpl;

// Stored and tracked, as the workload leaves them.
std::vector<int> StoreEntities(YrFactory& factory, int count) {
  std::vector<int> indices;
  for (int i = 0; i < count; ++i) {
    auto* entity = static_cast<YrObjEntity*>(factory.CreateWithDefaults());
    int index = -1;
    SaveEntityObj(entity, index);
    entity->GetData()->GetChangeState().Enable();
    entity->GetData()->GetChangeState().Begin();
    indices.push_back(index);
  }
  return indices;
}

void WriteOneInt(int index, int value) { Access(YrIdxToHandle(index)).Write(0, true, value); }

// By the number of entities in the edit; each iteration is one edit, and the figures are per
// entity. Between edits the last one is undone, and an edit of one more entity drops the redo,
// so that each starts where the workload's does. The memory is the first edit's: later ones find
// the slots that the dropped redo gave back.
void UndoableWrite(benchmark::State& state) {
  const int entities = static_cast<int>(state.range(0));
  yrdb_bench::StartInFreshPart();
  const std::vector<int> indices = StoreEntities(RegisterTypicalEntity(), entities + 1);
  simhost::SetSnapshotAtTouch(true);
  int value = 0;
  double held = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const double before = yrdb_bench::HeapInUse();
    ++value;
    state.ResumeTiming();
    for (int i = 0; i < entities; ++i) WriteOneInt(indices[i], value);
    simhost::EndEdit();
    state.PauseTiming();
    if (held == 0) held = yrdb_bench::HeapInUse() - before;
    simhost::Undo();
    WriteOneInt(indices.back(), value);
    simhost::EndEdit();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * entities);
  state.counters["held_bytes"] = held / entities;
  simhost::Reset();
}
BENCHMARK(UndoableWrite)->Arg(1000)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace TALVOR::KIVAN::DB::detail
