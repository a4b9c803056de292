// What a typical entity costs (see typical_entity.h).

#include <malloc.h>

#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "typical_entity.h"
#include "util/process_wide.h"
#include "yrdb/init.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

// Starts from empty pools, so that no slab of an earlier run goes uncounted.
YrFactory& TypicalEntityFactory() {
  DestroyProcessWideObjects();
  YrDbBaseInit();
  return RegisterTypicalEntity();
}

// The allocator's own view, so its headers and rounding count too.
double HeapInUse() {
  const struct mallinfo2 heap = mallinfo2();
  return static_cast<double>(heap.uordblks + heap.hblkhd);
}

// `keep` takes each new entity and decides what of it stays.
template <typename Keep>
void MeasureBytesPerEntity(benchmark::State& state, Keep keep) {
  YrFactory& factory = TypicalEntityFactory();
  const double before = HeapInUse();
  for (auto _ : state) keep(factory, static_cast<YrObjEntity*>(factory.CreateWithDefaults()));
  state.counters["bytes"] = (HeapInUse() - before) / static_cast<double>(state.iterations());
}

constexpr int kEntities = 200000;

void EntityBlockMemory(benchmark::State& state) {
  std::vector<YrObjEntity> holders(kEntities);
  auto holder = holders.begin();
  MeasureBytesPerEntity(state, [&](YrFactory& factory, YrObjEntity* entity) {
    entity->MoveTo(&*holder++);
    factory.Delete(entity);
  });
}
BENCHMARK(EntityBlockMemory)->Iterations(kEntities);

// The block, its object and the object's entry in the live-object store.
void WholeEntityMemory(benchmark::State& state) {
  MeasureBytesPerEntity(state, [](YrFactory&, YrObjEntity*) {});
}
BENCHMARK(WholeEntityMemory)->Iterations(kEntities);

}  // namespace
}  // namespace TALVOR::KIVAN::DB::detail
