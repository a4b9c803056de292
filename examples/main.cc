// Runs the mesh module on the simulated host, which plays the ORRA application's side: it opens the
// part, writes the part file and reads it into a fresh part, and keeps the undo steps. Each step is
// timed and shown on a line of its own; the exit status is 1 when a check fails.
//
// Usage: yrdb_mesh_example [N] [folder]. N nodes and N elements (100,000 by default); the part file
// and the schema baseline go to the folder (the current one by default).

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "mesh_module.h"
#include "simhost/control.h"

namespace {

namespace fs = std::filesystem;
using TALVOR::KIVAN::DB::YrHandle;

constexpr unsigned long kDefaultSize = 100000;
constexpr unsigned long kLargestSize = 10000000;

// 100000 as 100,000.
std::string Count(unsigned long long number) {
  std::string text = std::to_string(number);
  for (auto at = text.size(); at > 3; at -= 3) text.insert(at - 3, ",");
  return text;
}

// 33.1 MB, or 67 kB.
std::string Size(double bytes) {
  char text[32];
  if (bytes < 1e5) {
    std::snprintf(text, sizeof text, "%.0f kB", bytes / 1e3);
  } else {
    std::snprintf(text, sizeof text, "%.1f MB", bytes / 1e6);
  }
  return text;
}

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// A step answers its problem, the empty text when it went well, and sets the line to show.
using Step = std::function<std::string(std::string& shown)>;

// Runs the steps one after the other, until one fails.
class Steps {
 public:
  // False when the step, or the host, found a problem; the later steps then do not run.
  bool Run(const char* name, const Step& step) {
    if (failed_) return false;
    name_ = name;
    std::string shown;
    const auto start = std::chrono::steady_clock::now();
    std::string problem = step(shown);
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    // The library shows what went wrong in the host's message area.
    const std::vector<std::string> alerts = simhost::TakeAlerts();
    if (!alerts.empty()) {
      problem += (problem.empty() ? "" : "; ") + ("the host showed \"" + alerts.front() + "\"");
    }
    failed_ = !problem.empty();
    std::printf("%s  %-9s %9.1f ms  %s%s\n", tty_ ? "\r" : "", name, took.count(),
                failed_ ? "FAILED: " : "", failed_ ? problem.c_str() : shown.c_str());
    std::fflush(stdout);
    return !failed_;
  }

  // Shows how far the running step is, on a terminal only, on the line that its result replaces.
  mesh::Progress Progress() const {
    if (!tty_) return nullptr;
    return [this](unsigned long long done, unsigned long long total) {
      std::printf("\r  %-9s %11.0f%%", name_, 100.0 * done / total);
      std::fflush(stdout);
    };
  }

  bool failed() const { return failed_; }

 private:
  const bool tty_ = isatty(STDOUT_FILENO);
  const char* name_ = "";
  bool failed_ = false;
};

bool ParseArguments(int argc, char** argv, unsigned int& n, fs::path& folder) {
  n = kDefaultSize;
  folder = ".";
  if (argc > 3) return false;
  if (argc > 1) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(argv[1], &end, 10);
    if (end == argv[1] || *end || argv[1][0] == '-' || value < 1 || value > kLargestSize) {
      return false;
    }
    n = static_cast<unsigned int>(value);
  }
  if (argc > 2) folder = argv[2];
  return true;
}

std::string SavePart(const fs::path& part, std::string& shown) {
  if (const simhost::Status written = simhost::WritePart(part.string()); !written.ok()) {
    return "the part file cannot be written: " + written.error;
  }
  std::error_code error;
  shown = part.filename().string() + ", " + Size(static_cast<double>(fs::file_size(part, error)));
  return {};
}

// Nothing of the part made so far stays: the checks see only what the file held.
std::string ReadPart(const fs::path& part, std::string& shown) {
  simhost::DropPart();
  if (const simhost::Status read = simhost::ReadPart(part.string()); !read.ok()) {
    return "the part file cannot be read: " + read.error;
  }
  simhost::RunPostedCommands();  // As the host does after a read.
  shown = part.filename().string() + " read into a fresh part";
  return {};
}

// Moves the mesh's first node in an edit of its own, then has the host undo that edit.
std::string EditAndUndo(std::string& shown) {
  const YrHandle node = mesh::FirstNode(mesh::FindMesh());
  double before = 0, edited = 0, undone = 0;
  simhost::EndEdit();
  simhost::SetSnapshotAtTouch(true);
  std::string problem = mesh::ReadX(node, before);
  if (problem.empty()) problem = mesh::WriteX(node, before + 0.25);
  if (problem.empty()) problem = mesh::ReadX(node, edited);
  const bool undid = problem.empty() && simhost::Undo();
  simhost::SetSnapshotAtTouch(false);
  if (problem.empty()) problem = mesh::ReadX(node, undone);
  if (!problem.empty()) return problem;
  if (!undid) return "the host cannot undo the edit";
  if (edited != before + 0.25 || undone != before) return "the edit or its undo did not hold";
  shown =
      "node 1's x: " + Number(before) + ", edited " + Number(edited) + ", undone " + Number(undone);
  return {};
}

// The material that the mesh shares gains a reference with the copy, and loses it with its delete.
std::string CopyAndDelete(unsigned int n, std::string& shown) {
  const YrHandle original = mesh::FindMesh();
  YrHandle copy{};
  int before = 0, with_copy = 0, after = 0;
  std::string problem = mesh::ReadMaterialRefer(original, before);
  if (problem.empty()) problem = mesh::CopyMesh(original, copy);
  if (problem.empty()) problem = mesh::CheckCopy(original, copy, n);
  if (problem.empty()) problem = mesh::ReadMaterialRefer(original, with_copy);
  if (problem.empty()) problem = mesh::DeleteMesh(copy);
  if (problem.empty()) problem = mesh::ReadMaterialRefer(original, after);
  if (!problem.empty()) return problem;
  if (before != 1 || with_copy != 2 || after != 1) return "the material's refer counts are wrong";
  shown = "material's refer count: " + std::to_string(before) + ", " + std::to_string(with_copy) +
          " with a copy of the mesh, " + std::to_string(after) + " after its delete";
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  unsigned int n = 0;
  fs::path folder;
  if (!ParseArguments(argc, argv, n, folder)) {
    std::fprintf(stderr, "usage: %s [N from 1 to %s] [folder]\n", argv[0],
                 Count(kLargestSize).c_str());
    return 2;
  }
  std::error_code error;
  fs::create_directories(folder, error);
  const fs::path part = folder / "mesh.part";
  const fs::path baseline = folder / "mesh.baseline";
  std::printf("yrdb_mesh_example: %s nodes and %s elements, files in %s\n", Count(n).c_str(),
              Count(n).c_str(), folder.string().c_str());

  simhost::NewPart();  // The part that the user has open.
  Steps steps;
  const auto progress = steps.Progress();
  steps.Run("start",
            [](std::string& shown) {
              shown = "library started; 4 mesh types registered";
              return mesh::Start();
            }) &&
      steps.Run("task",
                [](std::string& shown) {
                  shown = "root and active task \"load case 1\" made";
                  return mesh::MakeActiveTask("load case 1");
                }) &&
      steps.Run("build",
                [&](std::string& shown) {
                  shown = Count(n) + " nodes, " + Count(n) + " elements, 1 mesh, 1 material";
                  return mesh::BuildMesh(n, progress);
                }) &&
      steps.Run("save", [&](std::string& shown) { return SavePart(part, shown); }) &&
      steps.Run("read", [&](std::string& shown) { return ReadPart(part, shown); }) &&
      steps.Run("check",
                [&](std::string& shown) {
                  shown = "every value and refer count as built";
                  return mesh::CheckMesh(n, progress);
                }) &&
      steps.Run("undo", EditAndUndo) &&
      steps.Run("copy", [&](std::string& shown) { return CopyAndDelete(n, shown); }) &&
      steps.Run("recheck",
                [&](std::string& shown) {
                  shown = "the mesh is as built";
                  return mesh::CheckMesh(n, progress);
                }) &&
      steps.Run("baseline", [&](std::string& shown) {
        std::string verdict;
        std::string problem = mesh::CheckBaseline(baseline.string(), verdict);
        shown = baseline.filename().string() + ": " + verdict;
        return problem;
      });
  if (steps.failed()) {
    mesh::Stop();
  } else {
    steps.Run("exit", [](std::string& shown) {
      mesh::Stop();
      shown = "library shut down";
      return std::string();
    });
  }
  const bool failed = steps.failed();
  std::printf(failed ? "A check failed.\n" : "All checks passed.\n");
  return failed ? 1 : 0;
}
