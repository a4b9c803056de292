/*
 * Checks how a part's first line marks it as legacy, and that the command posted by reading a part
 * leaves the data alone. The fixture keeps one temporary path: the host writes a part there, the
 * test may then replace the file's bytes, and IsLegacyPart answers for the part that is active.
 * One test passes lines straight to IsLegacyFirstLine, and the last takes a root with one task
 * through write, read and the run of posted commands.
 */
#include "host/revision_command.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/orra/application.h"
#include "support/fields.h"
#include "support/task_test.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

namespace fs = std::filesystem;

class PartAge : public PartTest {
 protected:
  void SetUp() override {
    PartTest::SetUp();
    // The process id keeps test programs that run at the same time off each other's file.
    path_ = (fs::temp_directory_path() / ("yrdb_part_age_" + std::to_string(::getpid()))).string();
  }
  void TearDown() override {
    // Removing a file that is already gone is no error, so a test may delete it first.
    fs::remove(path_);
    PartTest::TearDown();
  }

  // The active part's file, with `contents` in place of what the host wrote.
  void PartFileHolds(const std::string& contents) {
    // The host has to write first, so that its active part is tied to this path. The temporary
    // stream below closes at the end of its statement, so the new bytes are in the file before it
    // is read.
    ASSERT_TRUE(simhost::WritePart(path_).ok());
    std::ofstream(path_, std::ios::binary | std::ios::trunc) << contents;
  }

  std::string path_;
};

TEST_F(PartAge, TellsALegacyPartByTheVersionAfterTheMarkerOfItsFirstLine) {
  // The bound lies between two rows: 1.29999 is legacy and 1.3 is not. A first line without a
  // readable version counts as legacy, even an empty one, but a file with no bytes does not.
  struct Case {
    const char* what;
    std::string contents;
    bool legacy;
  } cases[] = {
      {"older", "YR_Kivan,1.2,x\nKivan,9.0,\n", true},
      {"equal", "YR_Kivan,1.29999,\n", true},
      {"newer", "YR_Kivan,1.3,baseline\n", false},
      {"newer, after blanks and a plus", "YR_Kivan, \t+1.31,\n", false},
      {"the longest number prefix", "YR_Kivan,2.5beta,\n", false},
      {"only the first marker counts", "Kivan,1.0,Kivan,2.0,\n", true},
      {"missing comma", "YR_Kivan,1.3\nmore,\n", true},
      {"marker ends the line", "YR_Kivan,\n", true},
      {"not a number", "YR_Kivan,abc,\n", true},
      {"directly a comma", "YR_Kivan,,\n", true},
      {"out of range", "YR_Kivan,1e999,\n", true},
      {"no marker", "YR_Kivan 1.3,\n", true},
      {"shorter than the marker", "Kiv\n", true},
      {"empty line", "\nYR_Kivan,1.3,\n", true},
      {"without a line feed", "YR_Kivan,1.3,", false},
      {"empty file", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PartFileHolds(c.contents);
    EXPECT_EQ(IsLegacyPart(), c.legacy);
  }
}

TEST_F(PartAge, IsNoLegacyPartWhenThereIsNoFileToRead) {
  // Version 1.0 would be legacy, so the false answers below come from the missing file or part and
  // not from the contents.
  PartFileHolds("Kivan,1.0,\n");
  fs::remove(path_);
  EXPECT_FALSE(IsLegacyPart()) << "a file that cannot be opened";

  PartFileHolds("Kivan,1.0,\n");
  simhost::DropPart();
  EXPECT_FALSE(IsLegacyPart()) << "no active part";
}

TEST(PartAgeLine, ReadsTheVersionUpToTheCommaWithoutPassingIt) {
  // The first 9 characters are "Kivan,1.3". The comma still follows them in memory, so a parser
  // that ran past the view's end would find it and answer false.
  const std::string line = "Kivan,1.3,";
  // A view that ends before the comma: the number must not be taken from beyond it.
  EXPECT_TRUE(IsLegacyFirstLine(std::string_view(line).substr(0, 9)));
  EXPECT_FALSE(IsLegacyFirstLine(line));
}

using RevisionRun = PartAge;

// The reader of the root's record posts the command; running it changes no value and no count.
TEST_F(RevisionRun, RunsOnceAfterAPartIsReadAndChangesNothing) {
  YrObjRoot* root = StoredRoot();
  YrObjTask* task = StoredTask();
  // The task is found again only through the root's list, and the root through the part's root
  // index, so both links are set before the part is written.
  ASSERT_EQ(root->GetData()->AddObject(task->GetIdx()), 0);
  YrDbRootPart::SetRootCAEIdx(root->GetIdx());
  ASSERT_EQ(task->GetData()->SelectStore(true).AddField<int>(30, 7), 0);
  ASSERT_TRUE(simhost::WritePart(path_).ok());
  ASSERT_TRUE(simhost::ReadPart(path_).ok());
  const int root_index = YrDbRootPart::GetRootCAEIdx();
  YrObjRoot* read_root = nullptr;
  ASSERT_TRUE(OpenRootObj(root_index, read_root));
  ReleaseObj(read_root);
  std::vector<int> tasks;
  ASSERT_EQ(read_root->GetData()->ReadAllTasks(tasks), 0);
  ASSERT_EQ(tasks.size(), 1u);
  YrObjTask* read_task = nullptr;
  ASSERT_TRUE(OpenTaskObj(tasks[0], read_task));
  ReleaseObj(read_task);
  const std::string before = Show(read_task->GetData()->SelectStore(true), 30);

  EXPECT_EQ(simhost::RunPostedCommands(), 1);
  EXPECT_EQ(simhost::RunPostedCommands(), 0) << "posted once per read";
  EXPECT_EQ(Show(read_task->GetData()->SelectStore(true), 30), before);
  // Comparing before with after would also pass if the read had lost the field; this pins the
  // value itself.
  EXPECT_EQ(before, "7");
  EXPECT_EQ(read_root->GetData()->GetChangeState().UseCount(), 0);
  EXPECT_EQ(read_task->GetData()->GetChangeState().UseCount(), 0);
  EXPECT_EQ(simhost::ActiveBin(), 0);
  EXPECT_THAT(Alerts(), IsEmpty());
}

}  // namespace
}  // namespace TALVOR::KIVAN::DB::detail
