// The workload through YrDbBase and the simulated host. New entities come from their factory and
// are made blocks of the part as the access object's Save does (filed in a task); every later
// change goes through an entity's access object, with the host taking a snapshot at the touch.
// The net copy and net delete are the task's: it lists every entity.

#include <filesystem>
#include <memory>
#include <stdexcept>

#include "host/factory_registry.h"
#include "host/net_copy.h"
#include "host/net_delete.h"
#include "host/persist.h"
#include "simhost/control.h"
#include "store/system_fields.h"
#include "util/process_wide.h"
#include "workload.h"
#include "yrdb/handle.h"
#include "yrdb/helper_pimpl.h"
#include "yrdb/init.h"
#include "yrdb/register_helper.h"
#include "yrdb/root_helper.h"

namespace yrdb_bench {
namespace {

using namespace TALVOR::KIVAN::DB;
using namespace TALVOR::KIVAN::DB::detail;
using Access = YrHelper::YrHelperPimpl;

constexpr unsigned kModule = 1;
constexpr unsigned kType = 10;
constexpr unsigned kFields = 4;               // Ints 0..3, doubles 4..7.
constexpr unsigned kLinkField = 2 * kFields;  // A handle.

void Require(bool condition, const char* step) {
  if (!condition) throw std::runtime_error(std::string("YrDbBase: ") + step);
}

YrFactory& StartLibrary() {
  DestroyProcessWideObjects();
  simhost::Reset();
  simhost::NewPart();
  Require(YrDbBaseInit() == 0, "init");
  YrRegisterHelper type;
  type.SetModule(kModule);
  type.SetType(kType);
  type.SetReferable(true);
  for (unsigned id = 0; id < kFields; ++id) type.AddField(id, 0);
  for (unsigned id = kFields; id < 2 * kFields; ++id) type.AddField(id, 0.0);
  type.AddField(kLinkField, YR_TYPE_HANDLE);
  Require(type.Register(), "register");
  return *YrFactoryRegistry::Lookup(kModule, kType);
}

void StartTracking(YrObj& object) {
  object.GetData()->GetChangeState().Enable();
  object.GetData()->GetChangeState().Begin();
}

// The task in which the entities are filed, touched once for all of them, and its index.
YrRootData& MakeTask(int& index) {
  auto* task =
      static_cast<YrObjTask*>(YrFactoryRegistry::GetInstance().TaskFactory()->CreateWithDefaults());
  Require(task && SaveTaskObj(task, index), "task");
  YrRootHelper root;
  Require(root.AddTask(YrIdxToHandle(index)) == 0, "file the task");
  StartTracking(*task);
  Require(task->ObjTouch() == 0, "touch the task");
  return *task->GetData();
}

int MakeEntity(YrFactory& factory, YrRootData& task, int i) {
  auto* entity = static_cast<YrObjEntity*>(factory.CreateWithDefaults());
  Require(entity, "create");
  YrFieldStore store = entity->GetData()->SelectStore(true);
  for (unsigned field = 0; field < kFields; ++field) {
    store.Write<int>(field, IntValue(i, field));
    store.Write<double>(kFields + field, DoubleValue(i, field));
  }
  entity->GetData()->WriteName(StoredName(ObjectName(i)));
  int index = -1;
  Require(SaveEntityObj(entity, index), "save");
  StartTracking(*entity);
  Require(task.AddObject(index) == 0, "file");
  return index;
}

long long ReadInts(const Access& access) {
  long long sum = 0;
  for (unsigned field = 0; field < kFields; ++field) {
    int value = 0;
    Require(access.Read(field, true, value) == 0, "read");
    sum += value;
  }
  return sum;
}

int FirstInt(int index) {
  int value = 0;
  Require(Access(YrIdxToHandle(index)).Read(0, true, value) == 0, "read back");
  return value;
}

// One undoable edit that writes the first int of every entity. Kept out of line so that a
// profiler can collect exactly this step.
[[gnu::noinline]] void WriteOneIntEach(const std::vector<int>& indices) {
  simhost::SetSnapshotAtTouch(true);
  for (int i = 0; i < static_cast<int>(indices.size()); ++i) {
    Require(Access(YrIdxToHandle(indices[i])).Write(0, true, -i) == 0, "write");
  }
  simhost::EndEdit();
}

// Makes the task and the entities filed in it, then links each to its target; answers the task's
// index. Kept out of line, as the write is, for a profiler.
[[gnu::noinline]] int CreateAll(YrFactory& factory, const std::vector<int>& targets,
                                std::vector<int>& indices) {
  int task_index = -1;
  YrRootData& task = MakeTask(task_index);
  const int objects = static_cast<int>(indices.size());
  for (int i = 0; i < objects; ++i) indices[i] = MakeEntity(factory, task, i);
  for (int i = 0; i < objects; ++i) {
    Access access(YrIdxToHandle(indices[i]));
    Require(access.Write(kLinkField, true, YrIdxToHandle(indices[targets[i]])) == 0, "link");
  }
  return task_index;
}

}  // namespace

Figures RunYrDb(Links links, int objects, const std::string& path) {
  YrFactory& factory = StartLibrary();
  simhost::SetMaxMessageDepth(2 * objects + 10);  // The copy's walk along the links.
  const std::vector<int> targets = LinkTargets(links, objects);
  std::vector<int> indices(objects);
  Figures figures;
  const double heap_before = HeapInUse();
  LapTimer timer(objects);

  const int task_index = CreateAll(factory, targets, indices);
  figures.create = timer.Lap();

  {
    std::vector<std::unique_ptr<Access>> open;
    for (int index : indices) open.push_back(std::make_unique<Access>(YrIdxToHandle(index)));
    timer.Restart();
    long long sum = 0;
    for (const auto& access : open) sum += ReadInts(*access);
    figures.read = timer.Lap();
    Require(sum != 0, "read");
  }
  timer.Restart();
  long long sum = 0;
  for (int index : indices) sum += ReadInts(Access(YrIdxToHandle(index)));
  figures.open_read = timer.Lap();
  Require(sum != 0, "read");

  WriteOneIntEach(indices);
  figures.write = timer.Lap();
  figures.memory = (HeapInUse() - heap_before) / objects;
  Require(FirstInt(indices.back()) == 1 - objects, "written value");

  timer.Restart();
  Require(simhost::Undo(), "undo");
  figures.undo = timer.Lap();
  Require(FirstInt(indices.back()) == IntValue(objects - 1, 0), "undone value");

  Require(simhost::WritePart(path).ok(), "save");
  figures.save = timer.Lap();
  figures.file = static_cast<double>(std::filesystem::file_size(path)) / objects;

  simhost::DropPart();
  timer.Restart();
  Require(simhost::ReadPart(path).ok(), "load");
  figures.load = timer.Lap();
  Require(FirstInt(indices.back()) == IntValue(objects - 1, 0), "loaded value");

  timer.Restart();
  const int copy = NetCopyTask(task_index);
  figures.net_copy = timer.Lap();
  Require(copy > 0, "copy");
  Require(NetDeleteTask(copy) == 0, "delete");
  figures.net_delete = timer.Lap();
  Require(FirstInt(indices.back()) == IntValue(objects - 1, 0), "value kept");
  simhost::Reset();
  DestroyProcessWideObjects();
  return figures;
}

}  // namespace yrdb_bench
