// What a typed scalar read and write cost through an entity's access object, beside the bare
// store operation that they end in and beside the same calls through the facade YrHelper, and what
// an edit inside a large byte field costs beside rewriting it. A write runs the whole protocol:
// open test, try-lock, busy test, write guard with its notification, touch (inside an open change
// set), store step.

#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "fresh_part.h"

#include "host/factory_registry.h"
#include "host/persist.h"
#include "simhost/control.h"
#include "util/process_wide.h"
#include "yrdb/handle.h"
#include "yrdb/helper.h"
#include "yrdb/helper_pimpl.h"
#include "yrdb/init.h"
#include "yrdb/perceiver.h"
#include "yrdb/register_helper.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

constexpr unsigned int kField = 3;
constexpr unsigned int kBytes = 10;

struct Idle : YrPerceiver {
  void OnChange(unsigned, unsigned, YrHandle, YrHelper::YrHelperPimpl*) override {}
  void OnRelease(unsigned, unsigned, YrHandle, YrHelper::YrHelperPimpl*) override {}
};

// A stored entity of a type with ten int fields, and a field kBytes of that many bytes when
// `bytes` is not 0, opened through an access object, and with `perceivers` idle perceivers of its
// type.
class StoredEntity {
 public:
  explicit StoredEntity(int perceivers, std::size_t bytes = 0) : idle_(perceivers) {
    yrdb_bench::StartInFreshPart();
    YrRegisterHelper type;
    type.SetModule(1);
    type.SetType(10);
    for (unsigned id = 0; id < 10; ++id) type.AddField(id, 1);
    const std::string text(bytes, 'b');
    if (bytes) type.AddField(kBytes, YrData<char>{text.data(), static_cast<unsigned>(bytes)});
    type.Register();
    for (Idle& perceiver : idle_) AddPerceiver(1, 10, &perceiver);

    object_ = static_cast<YrObjEntity*>(YrFactoryRegistry::Lookup(1, 10)->CreateWithDefaults());
    int index = -1;
    SaveEntityObj(object_, index);
    object_->GetData()->GetChangeState().Enable();
    access_ = std::make_unique<YrHelper::YrHelperPimpl>(YrIdxToHandle(index));
    facade_ = std::make_unique<YrHelper>(YrIdxToHandle(index));
  }
  ~StoredEntity() {
    facade_.reset();
    access_.reset();
    for (Idle& perceiver : idle_) DelPerceiver(&perceiver);
    simhost::Reset();
  }

  YrHelper::YrHelperPimpl& Access() { return *access_; }
  YrHelper& Facade() { return *facade_; }  // A second access object on the same entity.
  YrFieldStore Store() { return object_->GetData()->SelectStore(true); }

 private:
  std::vector<Idle> idle_;
  YrObjEntity* object_ = nullptr;
  std::unique_ptr<YrHelper::YrHelperPimpl> access_;
  std::unique_ptr<YrHelper> facade_;
};

void BareStoreRead(benchmark::State& state) {
  StoredEntity entity(0);
  int out = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(entity.Store().Read<int>(kField, out));
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BareStoreRead);

void AccessRead(benchmark::State& state) {
  StoredEntity entity(0);
  int out = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(entity.Access().Read(kField, true, out));
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(AccessRead);

// Four int reads, as a module reads an entity that it holds open.
void AccessReadFour(benchmark::State& state) {
  StoredEntity entity(0);
  int out = 0;
  for (auto _ : state) {
    for (unsigned field = 0; field < 4; ++field) {
      benchmark::DoNotOptimize(entity.Access().Read(field, true, out));
      benchmark::DoNotOptimize(out);
    }
  }
}
BENCHMARK(AccessReadFour);

// An access object opened by handle for four int reads and closed again, as a module reads an
// entity that it does not hold.
void AccessOpenReadFourClose(benchmark::State& state) {
  StoredEntity entity(0);
  const YrHandle handle = entity.Access().Handle();
  int out = 0;
  for (auto _ : state) {
    const YrHelper::YrHelperPimpl access(handle);
    for (unsigned field = 0; field < 4; ++field) {
      benchmark::DoNotOptimize(access.Read(field, true, out));
      benchmark::DoNotOptimize(out);
    }
  }
}
BENCHMARK(AccessOpenReadFourClose);

// The same over many stored entities held open, each read once per pass, as a module reads a
// large part: what the reads cost when little of it is in the cache.
void AccessReadFourOfMany(benchmark::State& state) {
  StoredEntity first(0);
  const auto count = static_cast<std::size_t>(state.range(0));
  YrFactory* factory = YrFactoryRegistry::Lookup(1, 10);
  std::vector<std::unique_ptr<YrHelper::YrHelperPimpl>> open;
  open.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    auto* object = static_cast<YrObjEntity*>(factory->CreateWithDefaults());
    int index = -1;
    SaveEntityObj(object, index);
    open.push_back(std::make_unique<YrHelper::YrHelperPimpl>(YrIdxToHandle(index)));
  }
  int out = 0;
  for (auto _ : state) {
    for (const auto& access : open) {
      for (unsigned field = 0; field < 4; ++field) {
        benchmark::DoNotOptimize(access->Read(field, true, out));
        benchmark::DoNotOptimize(out);
      }
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
}
BENCHMARK(AccessReadFourOfMany)->Arg(100000)->Unit(benchmark::kMillisecond);

void FacadeRead(benchmark::State& state) {
  StoredEntity entity(0);
  int out = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(entity.Facade().Read(kField, out));
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(FacadeRead);

void BareStoreWrite(benchmark::State& state) {
  StoredEntity entity(0);
  int value = 0;
  entity.Access().Write(kField, true, value);  // Opens the change set, as in the others.
  for (auto _ : state) benchmark::DoNotOptimize(entity.Store().Write<int>(kField, ++value));
}
BENCHMARK(BareStoreWrite);

// By the number of perceivers of the type.
void AccessWrite(benchmark::State& state) {
  StoredEntity entity(static_cast<int>(state.range(0)));
  int value = 0;
  for (auto _ : state) benchmark::DoNotOptimize(entity.Access().Write(kField, true, ++value));
}
BENCHMARK(AccessWrite)->Arg(0)->Arg(1)->Arg(4);

void FacadeWrite(benchmark::State& state) {
  StoredEntity entity(static_cast<int>(state.range(0)));
  int value = 0;
  for (auto _ : state) benchmark::DoNotOptimize(entity.Facade().Write(kField, ++value));
}
BENCHMARK(FacadeWrite)->Arg(0)->Arg(1)->Arg(4);

// Four bytes appended to a field of that many bytes and taken off again: two locked writes that
// leave the field as it was.
void AccessPushbackAndPopbackInData(benchmark::State& state) {
  StoredEntity entity(0, static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(entity.Access().PushbackInData(kBytes, true, {"1234", 4}));
    benchmark::DoNotOptimize(entity.Access().PopbackInData(kBytes, true, 4));
  }
}
BENCHMARK(AccessPushbackAndPopbackInData)->Arg(1 << 10)->Arg(1 << 20);

// The same field rewritten whole, once per iteration.
void AccessWriteWholeData(benchmark::State& state) {
  const std::string text(static_cast<std::size_t>(state.range(0)), 'c');
  StoredEntity entity(0, text.size());
  const YrData<char> bytes{text.data(), static_cast<unsigned>(text.size())};
  for (auto _ : state) benchmark::DoNotOptimize(entity.Access().Write(kBytes, true, bytes));
}
BENCHMARK(AccessWriteWholeData)->Arg(1 << 10)->Arg(1 << 20);

}  // namespace
}  // namespace TALVOR::KIVAN::DB::detail
