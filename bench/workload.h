// The workload that bench/ocaf_bench.cc runs through YrDbBase and through OpenCASCADE's OCAF: a
// number of objects, each with 4 ints, 4 doubles, a name and a reference to another object, then a
// read, an undoable write, its undo, a save to a file and a load from it, then a copy of all the
// objects, which reference each other as the originals do, and the delete of that copy.

#pragma once

#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "heap_in_use.h"

namespace yrdb_bench {

enum class Links { kNext, kRandom };

// Times per object, in nanoseconds, and sizes per object, in bytes.
struct Figures {
  double create = 0;     // Made, filed in the part and linked.
  double read = 0;       // The 4 ints of every object.
  double open_read = 0;  // The same, opening and closing each object on the way.
  double write = 0;      // One int of every object, as one undoable edit.
  double undo = 0;
  double save = 0;
  double load = 0;
  double net_copy = 0;    // All of the loaded objects, with their links among the copies.
  double net_delete = 0;  // The copy.
  double memory = 0;      // Held after the edit, its undo data included.
  double file = 0;
};

// For object i, the object that it references.
inline std::vector<int> LinkTargets(Links links, int objects) {
  std::vector<int> targets(objects);
  std::mt19937 random(12345);
  for (int i = 0; i < objects; ++i) {
    targets[i] = links == Links::kNext ? (i + 1) % objects : static_cast<int>(random() % objects);
    if (targets[i] == i) targets[i] = (i + 1) % objects;
  }
  return targets;
}

inline std::string ObjectName(int i) { return "object " + std::to_string(i); }
inline int IntValue(int i, int field) { return i * 4 + field; }
inline double DoubleValue(int i, int field) { return i * 0.5 + field; }

// Nanoseconds per object since the last lap.
class LapTimer {
 public:
  explicit LapTimer(int objects) : objects_(objects) {}
  void Restart() { start_ = std::chrono::steady_clock::now(); }
  double Lap() {
    const auto now = std::chrono::steady_clock::now();
    const double ns = std::chrono::duration<double, std::nano>(now - start_).count();
    start_ = now;
    return ns / objects_;
  }

 private:
  int objects_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// Each throws std::runtime_error when a step fails or reads back a wrong value.
Figures RunYrDb(Links links, int objects, const std::string& path);
Figures RunOcaf(Links links, int objects, const std::string& path);

}  // namespace yrdb_bench
