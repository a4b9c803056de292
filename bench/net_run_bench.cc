// Net copy and net delete of an entity that owns a tree of entities, and of a task that lists as
// many, through the simulated host's runs. The cost should grow with the number of objects alone.

#include <vector>

#include <benchmark/benchmark.h>

#include "fresh_part.h"

#include "host/factory_registry.h"
#include "host/net_copy.h"
#include "host/net_delete.h"
#include "host/persist.h"
#include "simhost/control.h"
#include "store/system_fields.h"
#include "util/process_wide.h"
#include "yrdb/init.h"
#include "yrdb/register_helper.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

constexpr unsigned kChildren = 1;  // A node's handle group of the nodes it owns.
constexpr std::uint32_t kOwned = 0xFFFFFFFF;
constexpr int kFanOut = 10;

// A fresh part with `count` stored nodes, copyable only, each owned by the one whose handle group
// lists it: node i owns nodes 10i + 1 to 10i + 10. Also a task that lists them all.
class OwnedTree {
 public:
  explicit OwnedTree(int count) {
    yrdb_bench::StartInFreshPart();
    YrRegisterHelper node;
    node.SetModule(1);
    node.SetType(12);
    node.SetReferable(false);
    node.AddGroupField(kChildren, YR_TYPE_HANDLE);
    node.Register();

    YrFactory& factory = *YrFactoryRegistry::Lookup(1, 12);
    for (int i = 0; i < count; ++i) {
      auto* entity = static_cast<YrObjEntity*>(factory.CreateWithDefaults());
      int index = -1;
      SaveEntityObj(entity, index);
      nodes_.push_back(entity);
      indices_.push_back(index);
    }
    for (int i = 1; i < count; ++i) {
      nodes_[(i - 1) / kFanOut]->GetData()->SelectStore(true).PushbackGroup<YrHandle>(kChildren,
                                                                                      indices_[i]);
      nodes_[i]->GetData()->WriteRefCount(kOwned);
    }
    auto* task = static_cast<YrObjTask*>(
        YrFactoryRegistry::GetInstance().TaskFactory()->CreateWithDefaults());
    SaveTaskObj(task, task_);
    for (int index : indices_) task->GetData()->AddObject(index);
    for (YrObjEntity* entity : nodes_) StartTracking(*entity->GetData());
    StartTracking(*task->GetData());
  }
  ~OwnedTree() { simhost::Reset(); }

  int Root() const { return indices_.front(); }
  int Task() const { return task_; }

 private:
  static void StartTracking(YrObjData& data) {
    data.GetChangeState().Enable();
    data.GetChangeState().Begin();
  }

  std::vector<YrObjEntity*> nodes_;
  std::vector<int> indices_;
  int task_ = -1;
};

// Copies the tree's root or task; the copy is deleted again outside the timing.
void CopyRun(benchmark::State& state, int (*copy)(int), int (*del)(int), bool task) {
  OwnedTree tree(static_cast<int>(state.range(0)));
  const int source = task ? tree.Task() : tree.Root();
  for (auto _ : state) {
    const int made = copy(source);
    state.PauseTiming();
    if (made <= 0 || del(made) != 0) state.SkipWithError("the run failed");
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Deletes a copy of the tree's root or task, made outside the timing.
void DeleteRun(benchmark::State& state, int (*copy)(int), int (*del)(int), bool task) {
  OwnedTree tree(static_cast<int>(state.range(0)));
  const int source = task ? tree.Task() : tree.Root();
  for (auto _ : state) {
    state.PauseTiming();
    const int made = copy(source);
    state.ResumeTiming();
    if (made <= 0 || del(made) != 0) state.SkipWithError("the run failed");
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void NetCopyOwnedTree(benchmark::State& state) {
  CopyRun(state, NetCopyEntity, NetDeleteEntity, false);
}
void NetDeleteOwnedTree(benchmark::State& state) {
  DeleteRun(state, NetCopyEntity, NetDeleteEntity, false);
}
void NetCopyTaskOfEntities(benchmark::State& state) {
  CopyRun(state, NetCopyTask, NetDeleteTask, true);
}
void NetDeleteTaskOfEntities(benchmark::State& state) {
  DeleteRun(state, NetCopyTask, NetDeleteTask, true);
}

// Ten and a hundred thousand objects: the cost should grow by ten.
void TenAndAHundredThousand(benchmark::internal::Benchmark* run) {
  run->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(3);
}

BENCHMARK(NetCopyOwnedTree)->Apply(TenAndAHundredThousand);
BENCHMARK(NetDeleteOwnedTree)->Apply(TenAndAHundredThousand);
BENCHMARK(NetCopyTaskOfEntities)->Apply(TenAndAHundredThousand);
BENCHMARK(NetDeleteTaskOfEntities)->Apply(TenAndAHundredThousand);

}  // namespace
}  // namespace TALVOR::KIVAN::DB::detail
