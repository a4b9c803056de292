// What group reads and the list operations on a group of handles cost through an entity's access
// object, by the size of the group. The handles name no object, so no refer count is touched and
// the figures are those of the group alone.

#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "fresh_part.h"

#include "simhost/control.h"
#include "util/process_wide.h"
#include "yrdb/handle.h"
#include "yrdb/helper_pimpl.h"
#include "yrdb/init.h"
#include "yrdb/register_helper.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

constexpr unsigned int kHandles = 1;
constexpr unsigned int kDoubles = 2;

// A free entity of a type with a group of handles and a group of doubles, each of n elements.
class Grouped {
 public:
  explicit Grouped(unsigned int n) {
    yrdb_bench::StartInFreshPart();
    YrRegisterHelper type;
    type.SetModule(1);
    type.SetType(10);
    type.AddGroupField(kHandles, YR_TYPE_HANDLE);
    type.AddGroupField(kDoubles, YR_TYPE_DOUBLE);
    type.Register();
    access_ = std::make_unique<YrHelper::YrHelperPimpl>(1, 10, 0);
    std::vector<YrHandle> handles;
    for (unsigned int i = 0; i < n; ++i) {
      handles.push_back(YrIdxToHandle(Absent(i)));
      access_->PushbackGroup(kDoubles, true, double(i));
    }
    access_->AddToGroup(kHandles, true, handles.data(), n);  // Counts nothing.
  }
  ~Grouped() {
    access_.reset();
    simhost::Reset();
  }

  // Indices that name no object.
  static int Absent(unsigned int i) { return -2 - static_cast<int>(i); }

  YrHelper::YrHelperPimpl& Access() { return *access_; }

 private:
  std::unique_ptr<YrHelper::YrHelperPimpl> access_;
};

void ReadGroupAllDoubles(benchmark::State& state) {
  const auto n = static_cast<unsigned int>(state.range(0));
  Grouped entity(n);
  std::vector<double> values(n);
  for (auto _ : state) {
    unsigned int count = n;
    benchmark::DoNotOptimize(entity.Access().ReadGroupAll(kDoubles, true, values.data(), count));
  }
}
BENCHMARK(ReadGroupAllDoubles)->Arg(10)->Arg(1000)->Arg(100000);

// Every handle is listed already: the partition alone, with no lock and no change.
void AddToGroupOfListed(benchmark::State& state) {
  const auto n = static_cast<unsigned int>(state.range(0));
  Grouped entity(n);
  std::vector<YrHandle> listed;
  for (unsigned int i = 0; i < n; ++i) listed.push_back(YrIdxToHandle(Grouped::Absent(i)));
  for (auto _ : state) {
    unsigned int count = n;
    benchmark::DoNotOptimize(entity.Access().AddToGroup(kHandles, true, listed.data(), count));
  }
}
BENCHMARK(AddToGroupOfListed)->Arg(10)->Arg(1000)->Arg(100000);

// Adds ten handles to a group of n and takes them out again.
void AddAndEraseTen(benchmark::State& state) {
  const auto n = static_cast<unsigned int>(state.range(0));
  Grouped entity(n);
  std::vector<YrHandle> ten;
  for (unsigned int i = 0; i < 10; ++i) ten.push_back(YrIdxToHandle(Grouped::Absent(n + i)));
  for (auto _ : state) {
    unsigned int count = 10;
    entity.Access().AddToGroup(kHandles, true, ten.data(), count);
    benchmark::DoNotOptimize(entity.Access().EraseFromGroup(kHandles, true, ten.data(), count));
  }
}
BENCHMARK(AddAndEraseTen)->Arg(10)->Arg(1000)->Arg(100000);

}  // namespace
}  // namespace TALVOR::KIVAN::DB::detail
