/*
 * Builds a closed ring of three-node elements over a strip of nodes, with one mesh that holds the
 * elements and one shared material, and checks all of it by reading it back through handles. The
 * functions that can fail answer a text that names the problem, empty on success, so that a caller
 * chains steps by testing for the empty text. Start has to come first, as it registers the types,
 * then MakeActiveTask, since the checks and FindMesh look for the objects in the active task.
 * CheckMesh recomputes the expected values from the same formulas that BuildMesh stores.
 */
#include "mesh_module.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "yrdb/entity_baseline.h"
#include "yrdb/handle.h"
#include "yrdb/helper.h"
#include "yrdb/init.h"
#include "yrdb/register_helper.h"
#include "yrdb/root_helper.h"
#include "yrdb/task_helper.h"

namespace mesh {
namespace {

using namespace TALVOR::KIVAN::DB;
using Xyz = std::array<double, kCorners>;

constexpr char kMaterialName[] = "steel";
// BuildMesh writes no name for the mesh: it gets this one from the registration, and CheckMesh
// expects it.
constexpr char kMeshName[] = "mesh";
constexpr unsigned int kProgressEvery = 4096;

// Node i (from 1) of a strip 1000 nodes wide, half a unit apart; exact in binary.
Xyz Coordinates(unsigned int id) {
  // Ids start at 1, and 0 would wrap round. Id 2345 has position 2344, so it lies at x = 344 * 0.5
  // = 172 and y = 2 * 0.5 = 1.
  const unsigned int position = id - 1;
  return {(position % 1000) * 0.5, (position / 1000) * 0.5, 0.0};
}

// Corner k of element i (both from 1): the nodes i, i+1 and i+2, counted round.
unsigned int CornerId(unsigned int element, unsigned int corner, unsigned int n) {
  // With n = 10, corner 2 of element 9 is (8 + 2) % 10 + 1 = 1, which closes the ring. The sum is
  // made in 64 bits so that it cannot wrap before the remainder is taken; n must not be 0.
  return static_cast<unsigned int>((element - 1 + static_cast<unsigned long long>(corner)) % n) + 1;
}

std::string Text(const std::string& text) { return '"' + text + '"'; }
template <typename Integer>
std::string Text(Integer number) {
  return std::to_string(number);
}
std::string Text(double number) {
  // 17 significant digits tell any two different doubles apart, so a mismatch does not show the
  // same number twice.
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", number);
  return text;
}

// What a check found, or the empty text.
template <typename T>
std::string Expect(const std::string& what, const T& actual, const T& expected) {
  // Both values have to be of one type, which is why callers cast ids before they call. Doubles
  // are compared exactly; the coordinates allow it, being multiples of 0.5.
  if (actual == expected) return {};
  return what + " is " + Text(actual) + ", not " + Text(expected);
}

void Tell(const Progress& progress, unsigned long long done, unsigned long long total) {
  // An empty function means that nobody listens. The test for the total makes sure that the end is
  // told even when it is no multiple of 4096: with a total of 200,000 there are 48 regular calls
  // and the last one.
  if (progress && (done % kProgressEvery == 0 || done == total)) progress(done, total);
}

YrData<char> Bytes(const char* text) {
  // Points into the caller's text without copying it, so the text has to outlive the use of the
  // result. The size leaves the NUL out: 5 for "steel".
  return {text, static_cast<unsigned int>(std::char_traits<char>::length(text))};
}

// A stored name without the NUL that ends it.
std::string Name(const YrHelper& object) {
  YrData<char> name{};
  // A name that cannot be read becomes the empty text, which the caller's comparison then reports
  // as a wrong name.
  if (object.ReadName(name) != 0 || !name.data) return {};
  // Going through c_str() cuts at the first NUL, so "steel" comes out the same whether the stored
  // size is 5 or 6.
  return std::string(name.data, name.size).c_str();
}

// ---- Registration

// The id, the version and the name that new entities of the type get.
void Describe(YrRegisterHelper& type, unsigned int id, const char* name) {
  type.SetModule(kModule);
  type.SetType(id);
  type.SetVersion(kVersion);
  type.SetName(name);
}

bool RegisterMaterial() {
  YrRegisterHelper material;
  Describe(material, kMaterialType, "material");
  material.SetReferable(true);  // Meshes share it, and it counts them.
  // NewMaterial writes no density, so this default is the value that CheckMaterial reads back.
  material.AddField(kMaterialDensity, kSteelDensity);
  return material.Register();
}

bool RegisterMesh() {
  YrRegisterHelper mesh;
  Describe(mesh, kMeshType, kMeshName);
  mesh.AddGroupField(kMeshElements, YR_TYPE_HANDLE);
  mesh.AddField(kMeshMaterial, YR_TYPE_HANDLE);
  return mesh.Register();
}

bool RegisterNode() {
  YrRegisterHelper node;
  Describe(node, kNodeType, "node");
  node.SetReferable(true);  // The corner of several elements, which it counts.
  // The default lies outside the valid ids, 1 to n, so a node whose id was not written fails
  // CheckNodes.
  node.AddField(kNodeId, 0);
  // Only the element type is given here; NewNode appends the three coordinates.
  node.AddGroupField(kNodeXyz, YR_TYPE_DOUBLE);
  return node.Register();
}

// Copyable and not referable: the one field that holds an element owns it, so the element goes
// along with a copy of its mesh and leaves with its delete.
bool RegisterElement() {
  YrRegisterHelper element;
  Describe(element, kElementType, "element");
  element.AddField(kElementId, 0);
  // These handles name referable nodes, so a copied element shares them with the original, as
  // CheckCopy verifies.
  element.AddGroupField(kElementNodes, YR_TYPE_HANDLE);
  return element.Register();
}

// ---- Building

YrHandle NewMaterial() {
  YrHelper material(kModule, kMaterialType, kVersion);
  if (material.WriteName(Bytes(kMaterialName)) != 0) return YrInValidHandle();
  return material.Save();
}

YrHandle NewNode(unsigned int id) {
  YrHelper node(kModule, kNodeType, kVersion);
  // The result codes are gathered with OR: one nonzero code keeps the sum of them nonzero, and a
  // node with any failed write is not saved. The id is stored as an int, so n has to fit in one.
  int failed = node.Write(kNodeId, static_cast<int>(id));
  for (double coordinate : Coordinates(id)) failed |= node.PushbackGroup(kNodeXyz, coordinate);
  return failed ? YrInValidHandle() : node.Save();
}

YrHandle NewElement(unsigned int id, const std::vector<YrHandle>& nodes) {
  YrHelper element(kModule, kElementType, kVersion);
  int failed = element.Write(kElementId, static_cast<int>(id));
  // The ring closes at the size of this vector, so it must already hold all the nodes, with node
  // id at position id - 1. With 10 nodes, element 9 takes positions 8, 9 and 0.
  const auto n = static_cast<unsigned int>(nodes.size());
  for (unsigned int corner = 0; corner < kCorners; ++corner) {
    failed |= element.PushbackGroup(kElementNodes, nodes[CornerId(id, corner, n) - 1]);
  }
  return failed ? YrInValidHandle() : element.Save();
}

// ---- Reading back

// The task's objects of one type; a count other than `expected` is a problem.
std::string List(const YrTaskHelper& task, unsigned int type, const char* what,
                 unsigned int expected, std::vector<YrHandle>& out) {
  const unsigned int size = task.ReadObjectSize(kModule, type);
  // The size is compared before anything is allocated, and on success the caller can rely on `out`
  // having exactly `expected` handles.
  if (std::string problem = Expect(std::string("the task's number of ") + what, size, expected);
      !problem.empty()) {
    return problem;
  }
  out.assign(size, YrInValidHandle());
  unsigned int count = size;
  // For an empty list there is nothing to fetch, and data() may be null, so the call is skipped.
  if (size && task.ReadAllObjects(kModule, type, out.data(), count) != 0) {
    return std::string("the task's ") + what + " cannot be listed";
  }
  return {};
}

// All elements of a group of `expected` handles or doubles.
template <typename T>
std::string ReadGroup(const YrHelper& object, unsigned int field, const std::string& what,
                      unsigned int expected, std::vector<T>& out) {
  unsigned int size = 0;
  if (object.ReadGroupSize(field, size) != 0) return what + " cannot be read";
  // Refusing another size here is what lets callers index `out` up to `expected` without a test of
  // their own.
  if (std::string problem = Expect("the size of " + what, size, expected); !problem.empty()) {
    return problem;
  }
  out.resize(size);
  unsigned int count = size;
  // The read takes a count of its own, and a count that comes back different from the size is a
  // failure too.
  if (size && (object.ReadGroupAll(field, out.data(), count) != 0 || count != size)) {
    return what + " cannot be read";
  }
  return {};
}

// Checks every node and gives back the id of each node's index.
std::string CheckNodes(const YrTaskHelper& task, unsigned int n, const Progress& progress,
                       std::unordered_map<int, unsigned int>& ids) {
  std::vector<YrHandle> nodes;
  if (std::string problem = List(task, kNodeType, "nodes", n, nodes); !problem.empty()) {
    return problem;
  }
  // One slot more than there are nodes, so that an id serves as the index directly; slot 0 stays
  // unused. The sum is made in 64 bits so that it cannot wrap.
  std::vector<bool> seen(n + 1ULL);
  for (const YrHandle handle : nodes) {
    const YrHelper node(handle);
    const std::string what = "node #" + Text(handle.index);
    int id = 0;
    // The order matters: the range is tested before the id indexes `seen`. As the list has exactly
    // n nodes and a repeated id is refused, passing the loop means that each id from 1 to n occurs
    // once.
    if (node.Read(kNodeId, id) != 0 || id < 1 || static_cast<unsigned int>(id) > n || seen[id]) {
      return what + " has no id of its own from 1 to " + Text(n);
    }
    seen[id] = true;
    // Keyed by the handle's index because the elements store handles; CheckElement turns a corner
    // back into a node id with it.
    ids[handle.index] = static_cast<unsigned int>(id);
    std::vector<double> xyz;
    std::string problem = ReadGroup(node, kNodeXyz, what + "'s coordinates", kCorners, xyz);
    const Xyz expected = Coordinates(static_cast<unsigned int>(id));
    for (unsigned int axis = 0; axis < kCorners && problem.empty(); ++axis) {
      problem =
          Expect("coordinate " + Text(axis) + " of node " + Text(id), xyz[axis], expected[axis]);
    }
    // Each node is a corner of three elements.
    if (problem.empty()) {
      // With n = 10, node 1 is corner 0 of element 1, corner 1 of element 10 and corner 2 of
      // element 9.
      problem = Expect("the refer count of node " + Text(id), node.Refer(), 3);
    }
    if (!problem.empty()) return problem;
    // The nodes are the first half of the progress; CheckElements goes on from n to 2n.
    Tell(progress, ids.size(), 2ULL * n);
  }
  return {};
}

std::string CheckElement(YrHandle handle, unsigned int id, unsigned int n,
                         const std::unordered_map<int, unsigned int>& ids) {
  const YrHelper element(handle);
  const std::string what = "element " + Text(id);
  int stored_id = 0;
  if (element.Read(kElementId, stored_id) != 0) return what + " has no id";
  std::string problem = Expect("the id of " + what, stored_id, static_cast<int>(id));
  // Owned by the one field that holds it.
  if (problem.empty()) problem = Expect("the refer count of " + what, element.Refer(), -1);
  std::vector<YrHandle> corners;
  if (problem.empty()) {
    problem = ReadGroup(element, kElementNodes, what + "'s nodes", kCorners, corners);
  }
  for (unsigned int corner = 0; corner < kCorners && problem.empty(); ++corner) {
    // A handle that is not in the map leads to something other than one of the task's nodes, so it
    // has no id to compare.
    const auto found = ids.find(corners[corner].index);
    if (found == ids.end()) return what + "'s corner " + Text(corner) + " is no node";
    // The order of the corners counts as well: the right three nodes in other places are a
    // problem.
    problem = Expect(what + "'s corner " + Text(corner), found->second, CornerId(id, corner, n));
  }
  return problem;
}

std::string CheckMaterial(YrHandle handle, int meshes) {
  const YrHelper material(handle);
  double density = 0;
  if (material.Read(kMaterialDensity, density) != 0) return "the material has no density";
  std::string problem = Expect("the material's density", density, kSteelDensity);
  if (problem.empty()) {
    problem = Expect("the material's name", Name(material), std::string(kMaterialName));
  }
  // The material counts the meshes that hold it, so the expected count is the caller's number of
  // meshes.
  if (problem.empty()) problem = Expect("the material's refer count", material.Refer(), meshes);
  return problem;
}

// The mesh's elements, and the elements that the task lists.
std::string CheckElements(const YrHelper& mesh, const YrTaskHelper& task, unsigned int n,
                          const Progress& progress,
                          const std::unordered_map<int, unsigned int>& ids) {
  std::vector<YrHandle> elements, listed;
  if (std::string problem = ReadGroup(mesh, kMeshElements, "the mesh's elements", n, elements);
      !problem.empty()) {
    return problem;
  }
  if (std::string problem = List(task, kElementType, "elements", n, listed); !problem.empty()) {
    return problem;
  }
  std::unordered_set<int> in_task;
  // A set, because the task's list need not be in the mesh's order. Both lists have n entries and
  // CheckElement wants id position + 1 at each position, so the mesh cannot hold one element
  // twice.
  for (const YrHandle element : listed) in_task.insert(element.index);
  for (unsigned int position = 0; position < n; ++position) {
    if (!in_task.count(elements[position].index)) {
      return "element " + Text(position + 1) + " is not in the task";
    }
    if (std::string problem = CheckElement(elements[position], position + 1, n, ids);
        !problem.empty()) {
      return problem;
    }
    Tell(progress, n + position + 1ULL, 2ULL * n);
  }
  return {};
}

// The problem that the last compatibility test reported.
std::string& BaselineReport() {
  // The callback in CheckBaseline captures nothing and so cannot reach a local variable; it leaves
  // its message in this static text instead.
  static std::string report;
  return report;
}

bool WriteBaseline(const std::string& path, const std::string& text) {
  // The old content is dropped on opening, so CheckBaseline has to read the last baseline before
  // it calls this.
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << "YR_Kivan,mesh module baseline\n" << text;
  // Closing flushes what is still buffered, so the test after it also sees an error that shows up
  // only then. A file that could not be opened ends in the same failed state.
  file.close();
  return !file.fail();
}

}  // namespace

std::string Start() {
  if (YrDbBaseInit() != 0) return "the library did not start";
  // The library has to be up before the types are registered, and the first type that fails stops
  // the rest.
  if (!RegisterMaterial() || !RegisterMesh() || !RegisterNode() || !RegisterElement()) {
    return "a type could not be registered";
  }
  return {};
}

void Stop() { YrDbBaseExit(); }

std::string MakeActiveTask(const std::string& name) {
  YrTaskHelper task;
  if (task.WriteName(Bytes(name.c_str())) != 0) return "the task's name cannot be written";
  // The root takes the task by its handle, so the task is saved before it is made the active one.
  const YrHandle saved = task.Save();
  if (!YrIsHandleValid(saved)) return "the task cannot be saved";
  YrRootHelper root;
  if (!root || root.WriteActiveTask(saved) != 0) return "the task cannot be made the active one";
  return {};
}

std::string BuildMesh(unsigned int n, const Progress& progress) {
  // The order follows the handles: an element needs its nodes saved, and the mesh needs the
  // material and the elements saved, so the mesh itself is saved last. The first failure ends the
  // build and leaves what was saved before it.
  const YrHandle material = NewMaterial();
  if (!YrIsHandleValid(material)) return "the material cannot be saved";
  std::vector<YrHandle> nodes(n);
  for (unsigned int id = 1; id <= n; ++id) {
    nodes[id - 1] = NewNode(id);
    if (!YrIsHandleValid(nodes[id - 1])) return "node " + Text(id) + " cannot be saved";
    Tell(progress, id, 2ULL * n);
  }
  YrHelper mesh(kModule, kMeshType, kVersion);
  if (mesh.Write(kMeshMaterial, material) != 0) return "the mesh cannot take the material";
  for (unsigned int id = 1; id <= n; ++id) {
    const YrHandle element = NewElement(id, nodes);
    if (!YrIsHandleValid(element)) return "element " + Text(id) + " cannot be saved";
    if (mesh.PushbackGroup(kMeshElements, element) != 0) {
      return "the mesh cannot take element " + Text(id);
    }
    // The elements are the second half: element id counts as n + id of 2n steps.
    Tell(progress, n + id, 2ULL * n);
  }
  return YrIsHandleValid(mesh.Save()) ? "" : "the mesh cannot be saved";
}

std::string CheckMesh(unsigned int n, const Progress& progress) {
  // Expects the state that BuildMesh leaves, with a single mesh in the task. It cannot be used
  // while a copy of the mesh exists, as the copy raises the material's refer count above 1.
  YrHandle active = YrInValidHandle();
  if (YrRootHelper().ReadActiveTask(active) != 0 || !YrIsHandleValid(active)) {
    return "the part has no active task";
  }
  const YrTaskHelper task(active);
  std::unordered_map<int, unsigned int> ids;
  ids.reserve(n);
  std::vector<YrHandle> meshes, materials;
  // Has to run before CheckElements, which looks the corners up in the ids gathered here.
  std::string problem = CheckNodes(task, n, progress, ids);
  if (problem.empty()) problem = List(task, kMeshType, "meshes", 1, meshes);
  if (problem.empty()) problem = List(task, kMaterialType, "materials", 1, materials);
  if (!problem.empty()) return problem;

  // The list was required to have exactly one entry, so element 0 exists.
  const YrHelper mesh(meshes[0]);
  YrHandle material = YrInValidHandle();
  if (mesh.Read(kMeshMaterial, material) != 0 || !YrHandleEqual(material, materials[0])) {
    return "the mesh does not hold the task's material";
  }
  problem = Expect("the mesh's name", Name(mesh), std::string(kMeshName));
  if (problem.empty()) problem = CheckMaterial(material, 1);
  if (problem.empty()) problem = CheckElements(mesh, task, n, progress, ids);
  return problem;
}

YrHandle FindMesh() {
  YrHandle active = YrInValidHandle();
  if (YrRootHelper().ReadActiveTask(active) != 0 || !YrIsHandleValid(active)) {
    return YrInValidHandle();
  }
  const YrTaskHelper task(active);
  YrHandle mesh = YrInValidHandle();
  unsigned int count = 1;
  // The buffer is a single handle, so the number of meshes is tested before the read fills it;
  // none or several give the invalid handle.
  if (task.ReadObjectSize(kModule, kMeshType) != 1 ||
      task.ReadAllObjects(kModule, kMeshType, &mesh, count) != 0) {
    return YrInValidHandle();
  }
  return mesh;
}

YrHandle FirstNode(YrHandle mesh) {
  YrHandle element = YrInValidHandle(), node = YrInValidHandle();
  // Element 1 is at position 0 and its corner 0 is (0 + 0) % n + 1 = 1, so for a mesh from
  // BuildMesh this is the node with id 1.
  if (YrHelper(mesh).ReadGroup(kMeshElements, 0, element) != 0) return YrInValidHandle();
  if (YrHelper(element).ReadGroup(kElementNodes, 0, node) != 0) return YrInValidHandle();
  return node;
}

std::string ReadX(YrHandle node, double& x) {
  // Opens the node anew by its handle on each call, so that a read after an undo does not depend
  // on an object kept open since the edit. Element 0 of the group is x.
  return YrHelper(node).ReadGroup(kNodeXyz, 0, x) == 0 ? "" : "the node's x cannot be read";
}

std::string WriteX(YrHandle node, double x) {
  // Neither starts nor ends an edit: the caller sets the bounds of the undo step.
  return YrHelper(node).WriteGroup(kNodeXyz, 0, x) == 0 ? "" : "the node's x cannot be written";
}

std::string ReadMaterialRefer(YrHandle mesh, int& refer) {
  YrHandle material = YrInValidHandle();
  if (YrHelper(mesh).Read(kMeshMaterial, material) != 0) return "the mesh has no material";
  // Set only when the material was found; on a problem the caller's value stays as it was.
  refer = YrHelper(material).Refer();
  return {};
}

std::string CopyMesh(YrHandle mesh, YrHandle& copy) {
  // The copy brings elements of its own but goes on using the same nodes and material; CheckCopy
  // tests for just that.
  copy = YrHelper(mesh).Copy();
  return YrIsHandleValid(copy) ? "" : "the mesh cannot be copied";
}

std::string CheckCopy(YrHandle mesh, YrHandle copy, unsigned int n) {
  const YrHelper original(mesh), copied(copy);
  YrHandle material = YrInValidHandle(), copied_material = YrInValidHandle();
  // An equal handle, not an equal density, is what shows that the material is shared.
  if (original.Read(kMeshMaterial, material) != 0 ||
      copied.Read(kMeshMaterial, copied_material) != 0 ||
      !YrHandleEqual(material, copied_material)) {
    return "the copy does not share the material";
  }
  std::vector<YrHandle> elements, copied_elements;
  std::string problem = ReadGroup(original, kMeshElements, "the mesh's elements", n, elements);
  if (problem.empty()) {
    problem = ReadGroup(copied, kMeshElements, "the copy's elements", n, copied_elements);
  }
  // Both groups were read with exactly n entries, so one position indexes both. An empty problem
  // is part of the condition, so the first difference ends the loop.
  for (unsigned int position = 0; position < n && problem.empty(); ++position) {
    const std::string what = "element " + Text(position + 1) + " of the copy";
    // The opposite of the test for the corners below: a mesh owns its elements, so an equal handle
    // here would mean that two meshes hold one element.
    if (YrHandleEqual(elements[position], copied_elements[position])) {
      return what + " is the original's";
    }
    const YrHelper element(elements[position]), copied_element(copied_elements[position]);
    int id = 0, copied_id = 0;
    std::vector<YrHandle> corners, copied_corners;
    element.Read(kElementId, id);
    copied_element.Read(kElementId, copied_id);
    problem = Expect("the id of " + what, copied_id, id);
    if (problem.empty()) problem = ReadGroup(element, kElementNodes, what, kCorners, corners);
    if (problem.empty()) {
      problem = ReadGroup(copied_element, kElementNodes, what, kCorners, copied_corners);
    }
    for (unsigned int corner = 0; corner < kCorners && problem.empty(); ++corner) {
      // Nodes are referable and shared, so the copied element has to name the very same ones, in
      // the same order.
      if (!YrHandleEqual(corners[corner], copied_corners[corner])) {
        problem = what + " has a node of its own at corner " + Text(corner);
      }
    }
  }
  return problem;
}

std::string DeleteMesh(YrHandle mesh) {
  // The mesh's elements go with it, while the material stays for the other meshes and loses one
  // reference.
  return YrHelper(mesh).Delete() == 0 ? "" : "the mesh cannot be deleted";
}

std::string CheckBaseline(const std::string& path, std::string& verdict) {
  const std::string current = YrEntityBaseline::GetCurrentBaseline();
  if (current.empty()) return "the schema's baseline cannot be made";
  // A file that cannot be opened counts as no baseline yet, which is the normal case on a first
  // run.
  const bool first = !std::ifstream(path).is_open();
  const std::string last = first ? "" : YrEntityBaseline::GetBaselineByFile(path);
  // Cleared first, so that a message from an earlier call cannot turn up in this one's answer.
  BaselineReport().clear();
  if (first) {
    verdict = "none before; written";
  } else if (last.empty()) {
    // Returning here keeps the file as it is; going on would replace it with the current baseline.
    return "the last baseline cannot be read";
  } else if (YrEntityBaseline::IsBaselineEqualByData(last, current, nullptr)) {
    verdict = "the same as the last one: compatible";
  } else if (YrEntityBaseline::IsBaselineCompatibleByData(
                 last, current, [](const char* message) { BaselineReport() = message; })) {
    verdict = "compatible with the last one; written";
  } else {
    // Leaves before the write, so that later runs are still compared with the last compatible
    // baseline.
    return "not compatible with the last one, which stays: " + BaselineReport();
  }
  // Reached when there was no baseline, an equal one or a compatible one; an equal one is written
  // again too.
  return WriteBaseline(path, current) ? "" : "the baseline cannot be written";
}

}  // namespace mesh
