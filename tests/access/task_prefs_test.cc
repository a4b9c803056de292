#include <string>

#include "support/fields.h"
#include "support/task_test.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

class SolverPrefs : public TaskTest {
 protected:
  static std::string Text(Data data) {
    return data.data ? std::string(data.data, data.size)
                     : "<null " + std::to_string(data.size) + ">";
  }
  static Data Of(const std::string& bytes) {
    return {bytes.data(), static_cast<unsigned int>(bytes.size())};
  }
  // Both outputs preset, so that a read that leaves them shows.
  struct Read {
    int result = 99;
    Data type{"x", 1}, format{"x", 1};
  };
  static Read Input(YrTaskHelper& task) {
    Read read;
    read.result = task.ReadSolverInputPreference(read.type, read.format);
    return read;
  }
  static Read Output(YrTaskHelper& task) {
    Read read;
    read.result = task.ReadSolverOutputPreference(read.type, read.format);
    return read;
  }
  static std::string Stored(int task, std::uint32_t field) {
    const YrBytes* bytes = nullptr;
    if (TaskData(task)->SelectStore(false).Read<Data>(field, bytes) != 0 || !bytes) return "<none>";
    return *bytes;
  }
};

TEST_F(SolverPrefs, ReadsNothingFromATaskThatNeverHadThem) {
  YrTaskHelper task(YrIdxToHandle(SavedTask()));
  for (const Read& read : {Input(task), Output(task)}) {
    EXPECT_EQ(read.result, 0);
    EXPECT_EQ(Text(read.type), "<null 0>");
    EXPECT_EQ(Text(read.format), "<null 0>");
  }
  EXPECT_THAT(Alerts(), IsEmpty());
}

TEST_F(SolverPrefs, StoresTheExactTextsInFieldsFifteenAndSixteenAndReadsThemBack) {
  const int stored = SavedTask();
  YrTaskHelper task(YrIdxToHandle(stored));
  ASSERT_EQ(task.WriteSolverInputPreference(Of("abc"), Of("def")), 0);
  ASSERT_EQ(task.WriteSolverOutputPreference(Of("a\0b"s), {nullptr, 0}), 0);
  EXPECT_EQ(Stored(stored, 15), "{\"type\":\"abc\\u0000\",\"format\":\"def\\u0000\"}\0"s);
  EXPECT_EQ(Stored(stored, 16), "{\"type\":\"a\\u0000b\\u0000\",\"format\":\"\\u0000\"}\0"s);

  const Read input = Input(task), output = Output(task);
  EXPECT_EQ(Text(input.type), "abc\0"s);
  EXPECT_EQ(Text(input.format), "def\0"s);
  EXPECT_EQ(Text(output.type), "a\0"s) << "up to the first NUL";
  EXPECT_EQ(Text(output.format), "\0"s);

  ASSERT_EQ(task.WriteSolverInputPreference(Of("z"), Of("")), 0) << "an overwrite";
  EXPECT_EQ(Text(Input(task).type), "z\0"s);
  EXPECT_EQ(Text(input.type), "abc\0"s) << "an earlier read keeps its own copy";
  EXPECT_THAT(Alerts(), IsEmpty());
}

TEST_F(SolverPrefs, WritesOnANewTaskAndKeepsThemWhenItIsSaved) {
  YrTaskHelper task;
  ASSERT_EQ(task.WriteSolverOutputPreference(Of("t"), Of("f")), 0);
  const int stored = task.Save().index;
  ASSERT_TRUE(IsValidIndex(stored));
  YrTaskHelper reopened(YrIdxToHandle(stored));
  const Read output = Output(reopened);
  EXPECT_EQ(output.result, 0);
  EXPECT_EQ(Text(output.type) + Text(output.format), "t\0f\0"s);
  EXPECT_EQ(Text(Input(reopened).type), "<null 0>");
}

// Texts that a module or a damaged part may have left in the field.
TEST_F(SolverPrefs, ReportsAStoredTextThatIsNoJsonAndLeavesTheOutputsEmpty) {
  const int stored = SavedTask();
  const std::string cases[] = {"abc", "{\"type\":\"ab", "", "{\"type\":\"a\"}x"};
  for (bool escape : {false, true}) {
    for (const std::string& bytes : cases) {
      SCOPED_TRACE(bytes + (escape ? " under Escape" : ""));
      YrTaskHelper task(YrIdxToHandle(stored));
      ASSERT_EQ(task.WriteAttach(15, false, Of(bytes)), 0);
      simhost::SetEscape(escape);
      const Read read = Input(task);
      simhost::SetEscape(false);
      EXPECT_EQ(read.result, escape ? 0 : -1);
      EXPECT_EQ(Text(read.type) + Text(read.format), "<null 0><null 0>");
      EXPECT_EQ(Alerts(), escape ? Texts() : Texts{TaskError(stored)});
    }
  }
}

TEST_F(SolverPrefs, GivesAJsonTextWithoutStringMembersAsEmptyPreferences) {
  YrTaskHelper task(YrIdxToHandle(SavedTask()));
  struct Case {
    std::string stored, type;
  } cases[] = {{"[1]", "<null 0>"},
               {"\"type\"", "<null 0>"},
               {"{\"type\":\"1\",\"type\":\"2\"}\0"s, "1\0"s},
               {"{\"type\":1,\"format\":null}", "<null 0>"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    ASSERT_EQ(task.WriteAttach(16, false, Of(c.stored)), 0);
    const Read read = Output(task);
    EXPECT_EQ(read.result, 0);
    EXPECT_EQ(Text(read.type), c.type);
    EXPECT_EQ(Text(read.format), "<null 0>");
  }
  EXPECT_THAT(Alerts(), IsEmpty());
}

TEST_F(SolverPrefs, ReportsAFieldOfAnotherKindAndATaskWithoutData) {
  const int stored = SavedTask();
  YrTaskHelper task(YrIdxToHandle(stored));
  ASSERT_EQ(task.WriteAttach(15, false, 7), 0);
  EXPECT_EQ(Input(task).result, -1);
  EXPECT_EQ(Text(Input(task).type), "<null 0>");
  simhost::DeleteObject(stored);
  EXPECT_EQ(Output(task).result, -1);
  EXPECT_EQ(task.WriteSolverOutputPreference(Of("t"), Of("f")), -1);
  EXPECT_EQ(Alerts(), Texts(4, TaskError(stored)));
}

}  // namespace
}  // namespace TALVOR::KIVAN::DB::detail
