// The example module's checks: a mesh as built passes them, and each kind of damage is named. The
// example's own run shows only that they pass, which a check that finds nothing would do too.

#include "mesh_module.h"

#include <cstdio>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "simhost/control.h"
#include "yrdb/entity_baseline.h"
#include "yrdb/handle.h"
#include "yrdb/helper.h"
#include "yrdb/helper_pimpl.h"
#include "yrdb/root_helper.h"

namespace {

using namespace TALVOR::KIVAN::DB;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

class MeshModule : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(mesh::Start(), ""); }
  ~MeshModule() override {
    simhost::Reset();
    mesh::Stop();
  }

  // A fresh part with a mesh of n elements in its active task.
  static void NewPartWithMesh(unsigned int n) {
    simhost::NewPart();
    ASSERT_EQ(mesh::MakeActiveTask("load case"), "");
    ASSERT_EQ(mesh::BuildMesh(n, nullptr), "");
  }

  static YrHandle Element(unsigned int id) {
    YrHandle element = YrInValidHandle();
    EXPECT_EQ(YrHelper(mesh::FindMesh()).ReadGroup(mesh::kMeshElements, id - 1, element), 0);
    return element;
  }
  // Node i is the first corner of element i.
  static YrHandle Node(unsigned int id) {
    YrHandle node = YrInValidHandle();
    EXPECT_EQ(YrHelper(Element(id)).ReadGroup(mesh::kElementNodes, 0, node), 0);
    return node;
  }
};

TEST_F(MeshModule, ChecksAMeshAsBuiltAtSizesWhoseElementsWrapRound) {
  for (unsigned int n : {1u, 2u, 3u, 7u}) {
    SCOPED_TRACE(n);
    ASSERT_NO_FATAL_FAILURE(NewPartWithMesh(n));
    EXPECT_EQ(mesh::CheckMesh(n, nullptr), "");
    EXPECT_THAT(simhost::TakeAlerts(), IsEmpty());
  }
}

TEST_F(MeshModule, NamesTheFirstValueThatDiffersFromWhatWasBuilt) {
  constexpr unsigned int n = 5;
  struct Case {
    const char* damage;
    std::function<void()> make;
    std::string problem;
  } cases[] = {
      {"none", [] {}, ""},
      {"another size", [] {}, "the task's number of nodes is 5, not 6"},
      {"a coordinate", [] { YrHelper(Node(3)).WriteGroup(mesh::kNodeXyz, 1, 9.0); },
       "coordinate 1 of node 3 is 9, not 0"},
      {"a node id taken twice", [] { YrHelper(Node(2)).Write(mesh::kNodeId, 1); },
       "has no id of its own from 1 to 5"},
      {"a node's refer count", [] { YrHelper::YrHelperPimpl(Node(4)).Write(2, false, 5u); },
       "the refer count of node 4 is 5, not 3"},
      {"two corners swapped, the counts kept",
       [] {
         const YrHandle second = Node(2), third = Node(3);
         YrHelper element(Element(2));
         element.WriteGroup(mesh::kElementNodes, 0, third);
         element.WriteGroup(mesh::kElementNodes, 1, second);
       },
       "element 2's corner 0 is 3, not 2"},
      {"an element's id", [] { YrHelper(Element(3)).Write(mesh::kElementId, 9); },
       "the id of element 3 is 9, not 3"},
      {"an element left out of the mesh",
       [] {
         YrHandle element = Element(5);
         YrHelper(mesh::FindMesh()).EraseFromGroup(mesh::kMeshElements, &element, 1);
       },
       "the size of the mesh's elements is 4, not 5"},
      {"an element of another task in its place",
       [] {
         YrHandle original = Element(5);
         ASSERT_EQ(mesh::MakeActiveTask("another"), "");
         YrHandle stranger = YrHelper(mesh::kModule, mesh::kElementType, mesh::kVersion).Save();
         ASSERT_EQ(YrRootHelper().WriteActiveTask(0u), 0);
         YrHelper holder(mesh::FindMesh());
         ASSERT_EQ(holder.EraseFromGroup(mesh::kMeshElements, &original, 1), 0);
         ASSERT_EQ(holder.AddToGroup(mesh::kMeshElements, &stranger, 1), 0);
       },
       "element 5 is not in the task"},
      {"the material's density",
       [] {
         YrHandle material{};
         YrHelper(mesh::FindMesh()).Read(mesh::kMeshMaterial, material);
         YrHelper(material).Write(mesh::kMaterialDensity, 7900.0);
       },
       "the material's density is 7900, not 7850"},
      {"a second mesh", [] { YrHelper(mesh::kModule, mesh::kMeshType, mesh::kVersion).Save(); },
       "the task's number of meshes is 2, not 1"},
      {"no active task", [] { YrRootHelper().WriteActiveTask(0xFFFFFFFFu); },
       "the part has no active task"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.damage);
    ASSERT_NO_FATAL_FAILURE(NewPartWithMesh(n));
    c.make();
    const unsigned int checked = std::string(c.damage) == "another size" ? n + 1 : n;
    const std::string problem = mesh::CheckMesh(checked, nullptr);
    if (c.problem.empty()) {
      EXPECT_EQ(problem, "");
    } else {
      EXPECT_THAT(problem, HasSubstr(c.problem));
    }
    EXPECT_THAT(simhost::TakeAlerts(), IsEmpty()) << "a check reads only what is there";
  }
}

TEST_F(MeshModule, CopiesTheElementsOfAMeshButSharesItsNodesAndMaterial) {
  constexpr unsigned int n = 4;
  ASSERT_NO_FATAL_FAILURE(NewPartWithMesh(n));
  const YrHandle original = mesh::FindMesh();
  YrHandle copy{};
  ASSERT_EQ(mesh::CopyMesh(original, copy), "");
  EXPECT_EQ(mesh::CheckCopy(original, copy, n), "");
  EXPECT_EQ(mesh::CheckCopy(original, original, n), "element 1 of the copy is the original's");
  int refer = 0;
  EXPECT_EQ(mesh::ReadMaterialRefer(original, refer), "");
  EXPECT_EQ(refer, 2);

  ASSERT_EQ(mesh::DeleteMesh(copy), "");
  EXPECT_EQ(mesh::ReadMaterialRefer(original, refer), "");
  EXPECT_EQ(refer, 1);
  EXPECT_EQ(mesh::CheckMesh(n, nullptr), "") << "the nodes' refer counts are back at 3";
  EXPECT_THAT(simhost::TakeAlerts(), IsEmpty());
}

class MeshBaseline : public MeshModule {
 protected:
  ~MeshBaseline() override { std::remove(path_.c_str()); }

  void FileHolds(const std::string& contents) const {
    std::ofstream(path_, std::ios::binary | std::ios::trunc) << contents;
  }
  std::string File() const {
    std::ostringstream contents;
    contents << std::ifstream(path_, std::ios::binary).rdbuf();
    return contents.str();
  }
  static std::string Current() {
    return "YR_Kivan,mesh module baseline\n" + YrEntityBaseline::GetCurrentBaseline();
  }

  const std::string path_ =
      ::testing::TempDir() + "mesh_baseline_" + std::to_string(std::random_device()());
};

TEST_F(MeshBaseline, IsWrittenFirstAndThenTestedAgainstTheLastOne) {
  // The node type as an older version of the module had it, and as one that retyped its id.
  const std::string older =
      R"(YR_Kivan,v0
[{"module": 0, "type": 37, "version": 0, "external": [[1, 3, 1]], "internal": []}])";
  const std::string retyped =
      R"(YR_Kivan,v1
[{"module": 0, "type": 37, "version": 1, "external": [[1, 10, 1], [2, 10, 2]], "internal": []}])";
  struct Case {
    const char* before;
    std::string contents;  // Empty: no file.
    std::string verdict, problem, after;
  } cases[] = {
      {"no file", "", "none before; written", "", Current()},
      {"the same one", Current(), "the same as the last one: compatible", "", Current()},
      {"an older one", older, "compatible with the last one; written", "", Current()},
      {"an incompatible one", retyped, "",
       "not compatible with the last one, which stays: DB mismatch between "
       "module=0,type=37,version=1,external=<1,10,1><2,10,2>,internal= and "
       "module=0,type=37,version=1,external=<1,3,1><2,10,2>,internal=",
       retyped},
      {"no marker", "Kivan\n[]", "", "the last baseline cannot be read", "Kivan\n[]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    std::remove(path_.c_str());
    if (!c.contents.empty()) FileHolds(c.contents);
    std::string verdict;
    EXPECT_EQ(mesh::CheckBaseline(path_, verdict), c.problem);
    EXPECT_EQ(verdict, c.verdict);
    EXPECT_EQ(File(), c.after);
  }
}

}  // namespace
