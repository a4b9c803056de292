// What a typical entity costs (see typical_entity.h).

#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "fresh_part.h"
#include "heap_in_use.h"
#include "host/persist.h"
#include "typical_entity.h"
#include "util/process_wide.h"
#include "yrdb/handle.h"
#include "yrdb/helper_pimpl.h"
#include "yrdb/init.h"
#include "yrdb/root_helper.h"
#include "yrdb/task_helper.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

using yrdb_bench::HeapInUse;

// Starts from empty pools, so that no slab of an earlier run goes uncounted.
YrFactory& TypicalEntityFactory() {
  DestroyProcessWideObjects();
  YrDbBaseInit();
  return RegisterTypicalEntity();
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

// A live entity of a part as the workload makes it: its fields written, stored as a block, filed in
// a task and linked to the one before, with all that the library and the host keep of it.
void StoredEntityMemory(benchmark::State& state) {
  yrdb_bench::StartInFreshPart();
  YrFactory& factory = RegisterTypicalEntity();
  auto* task =
      static_cast<YrObjTask*>(YrFactoryRegistry::GetInstance().TaskFactory()->CreateWithDefaults());
  int task_index = -1;
  SaveTaskObj(task, task_index);
  YrRootHelper().AddTask(YrIdxToHandle(task_index));
  task->GetData()->GetChangeState().Enable();
  task->GetData()->GetChangeState().Begin();
  task->ObjTouch();
  int previous = -1;
  const double before = HeapInUse();
  for (auto _ : state) {
    auto* entity = static_cast<YrObjEntity*>(factory.CreateWithDefaults());
    YrFieldStore store = entity->GetData()->SelectStore(true);
    for (unsigned field = 0; field < 4; ++field) {
      store.Write<int>(field, 7);
      store.Write<double>(4 + field, 7.5);
    }
    int index = -1;
    SaveEntityObj(entity, index);
    entity->GetData()->GetChangeState().Enable();
    entity->GetData()->GetChangeState().Begin();
    task->GetData()->AddObject(index);
    if (previous > 0) {
      YrHelper::YrHelperPimpl(YrIdxToHandle(index))
          .Write(kTypicalLinkField, true, YrIdxToHandle(previous));
    }
    previous = index;
  }
  state.counters["bytes"] = (HeapInUse() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(StoredEntityMemory)->Iterations(kEntities);

// A module's own way to the same: a new entity's access object, its fields written, and its Save,
// which files it in the active task.
void AccessCreateAndSave(benchmark::State& state) {
  yrdb_bench::StartInFreshPart();
  RegisterTypicalEntity();
  const YrHandle task = YrTaskHelper().Save();
  YrRootHelper().WriteActiveTask(task);
  for (auto _ : state) {
    YrHelper::YrHelperPimpl entity(1, 10, 1);
    for (unsigned field = 0; field < 4; ++field) {
      entity.Write(field, true, 7);
      entity.Write(4 + field, true, 7.5);
    }
    benchmark::DoNotOptimize(entity.Save());
  }
}
BENCHMARK(AccessCreateAndSave)->Iterations(kEntities);

}  // namespace
}  // namespace TALVOR::KIVAN::DB::detail
