// YrDbBase beside OpenCASCADE's OCAF, the nearest public system that keeps typed attributes in a
// CAD document with undo, binary persistence and copy. Both run the workload of workload.h in this
// process; the table at the end gives each row's ratio YrDbBase / OCAF and its target.
//
// YRDB_BENCH_OBJECTS sets the number of objects (100000 by default).

#include <malloc.h>
#include <pthread.h>

#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>

#include <benchmark/benchmark.h>

#include "workload.h"

namespace yrdb_bench {

namespace {

enum class System { kYrDb, kOcaf };

int Objects() {
  const char* text = std::getenv("YRDB_BENCH_OBJECTS");
  return text ? std::max(2, std::atoi(text)) : 100000;
}

std::map<std::pair<Links, System>, Figures>& Results() {
  static std::map<std::pair<Links, System>, Figures> results;
  return results;
}

// Of several runs, the fastest of each step; sizes do not vary.
Figures Best(const Figures& a, const Figures& b) {
  Figures best = b;
  for (double Figures::*step :
       {&Figures::create, &Figures::read, &Figures::open_read, &Figures::write, &Figures::undo,
        &Figures::save, &Figures::load, &Figures::net_copy, &Figures::net_delete}) {
    best.*step = std::min(a.*step, b.*step);
  }
  return best;
}

// A net copy's walk nests once per object along a chain of references, deeper than a thread's
// usual stack allows; both systems run on a thread with room for it, so that they run alike.
constexpr std::size_t kRunStack = std::size_t{1} << 30;

Figures OnLargeStack(const std::function<Figures()>& run) {
  struct Job {
    const std::function<Figures()>& run;
    Figures figures;
    std::exception_ptr failure;
  } job{run, {}, nullptr};
  const auto body = [](void* argument) -> void* {
    Job& job = *static_cast<Job*>(argument);
    try {
      job.figures = job.run();
    } catch (...) {
      job.failure = std::current_exception();
    }
    return nullptr;
  };
  pthread_attr_t attributes;
  pthread_t thread;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kRunStack);
  const bool started = pthread_create(&thread, &attributes, body, &job) == 0;
  pthread_attr_destroy(&attributes);
  if (!started) throw std::runtime_error("cannot start the thread of a run");
  pthread_join(thread, nullptr);
  if (job.failure) std::rethrow_exception(job.failure);
  return job.figures;
}

void Workload(benchmark::State& state, System system, Links links) {
  const std::string path = "/tmp/yrdb_ocaf_bench." + std::to_string(getpid()) +
                           (system == System::kYrDb ? ".part" : ".cbfl");
  const int objects = Objects();
  Figures best;
  bool first = true;
  for (auto _ : state) {
    try {
      const Figures run = OnLargeStack([&] {
        return system == System::kYrDb ? RunYrDb(links, objects, path)
                                       : RunOcaf(links, objects, path);
      });
      best = first ? run : Best(best, run);
      first = false;
    } catch (const std::exception& failure) {
      state.SkipWithError(failure.what());
      break;
    }
  }
  std::remove(path.c_str());
  if (first) return;
  Results()[{links, system}] = best;
  state.counters["create_ns"] = best.create;
  state.counters["write_ns"] = best.write;
  state.counters["bytes"] = best.memory;
}

// OCAF's load of randomly linked labels takes minutes at this size, so that pass runs twice only.
BENCHMARK_CAPTURE(Workload, YrDbBase / next, System::kYrDb, Links::kNext)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Workload, OCAF / next, System::kOcaf, Links::kNext)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Workload, YrDbBase / random, System::kYrDb, Links::kRandom)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Workload, OCAF / random, System::kOcaf, Links::kRandom)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

struct Row {
  const char* what;
  double Figures::*figure;
  const char* unit;
  double target;  // The highest ratio aimed at; 0 for none.
};

constexpr Row kRows[] = {
    {"create and save", &Figures::create, "ns", 0.2},
    {"read 4 ints (open objects)", &Figures::read, "ns", 0.5},
    {"open, read 4 ints, close", &Figures::open_read, "ns", 0},
    {"write 1 int + commit", &Figures::write, "ns", 0.2},
    {"undo", &Figures::undo, "ns", 0.2},
    {"save to a file", &Figures::save, "ns", 0.1},
    {"load from the file", &Figures::load, "ns", 0.1},
    {"net copy of all objects", &Figures::net_copy, "ns", 0},
    {"net delete of the copy", &Figures::net_delete, "ns", 0},
    {"memory after the edit", &Figures::memory, "B", 0.33},
    {"file size", &Figures::file, "B", 1},
};

// Without OCAF's figures (filtered out), the rows show YrDbBase's alone.
void PrintTable(Links links, const Figures& ours, const Figures* theirs) {
  std::printf("\n%d objects, each referencing %s object, per object:\n", Objects(),
              links == Links::kNext ? "the next" : "a random");
  std::printf("| %-28s | %10s | %10s | %6s | %7s |\n", "row", "YrDbBase", "OCAF", "ratio",
              "target");
  std::printf("|%s|%s|%s|%s|%s|\n", std::string(30, '-').c_str(), std::string(12, '-').c_str(),
              std::string(12, '-').c_str(), std::string(8, '-').c_str(),
              std::string(9, '-').c_str());
  for (const Row& row : kRows) {
    const std::string target =
        row.target > 0 ? "<= " + std::to_string(row.target).substr(0, 4) : "";
    std::printf("| %-28s | %8.1f %-2s|", row.what, ours.*row.figure, row.unit);
    if (theirs) {
      std::printf(" %8.1f %-2s| %6.3f |", theirs->*row.figure, row.unit,
                  ours.*row.figure / theirs->*row.figure);
    } else {
      std::printf(" %10s | %6s |", "-", "-");
    }
    std::printf(" %7s |\n", target.c_str());
  }
}

}  // namespace
}  // namespace yrdb_bench

int main(int argc, char** argv) {
  // glibc hands a heap's free top back to the system past a threshold, and the next run then takes
  // page faults for the same memory. Whether it does depends on a run's last few frees, which moved
  // rows by up to a quarter between builds of the same instructions. With it off, each run after
  // the first of a system finds the heap as the one before left it, for both systems alike.
  mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  using namespace yrdb_bench;
  for (Links links : {Links::kNext, Links::kRandom}) {
    const auto ours = Results().find({links, System::kYrDb});
    const auto theirs = Results().find({links, System::kOcaf});
    if (ours == Results().end()) continue;
    PrintTable(links, ours->second, theirs == Results().end() ? nullptr : &theirs->second);
  }
  return 0;
}
