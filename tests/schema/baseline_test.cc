#include "yrdb/entity_baseline.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "schema/baseline_record.h"
#include "support/library_test.h"
#include "yrdb/property_builder.h"
#include "yrdb/register_helper.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

struct Field {
  unsigned id, type, label;
};
struct Entry {
  unsigned module, type, version;
  std::vector<Field> external, internal = {};
};

std::string FieldsText(const std::vector<Field>& fields) {
  std::string text = "[";
  for (const Field& f : fields) {
    if (text.size() > 1) text += ",";
    text += "[" + std::to_string(f.id) + "," + std::to_string(f.type) + "," +
            std::to_string(f.label) + "]";
  }
  return text + "]";
}

// A compact baseline of the records, in the order given.
std::string BaselineOf(const std::vector<Entry>& records) {
  std::string text = "[";
  for (const Entry& r : records) {
    if (text.size() > 1) text += ",";
    text += "{\"module\":" + std::to_string(r.module) + ",\"type\":" + std::to_string(r.type) +
            ",\"version\":" + std::to_string(r.version) + ",\"external\":" +
            FieldsText(r.external) + ",\"internal\":" + FieldsText(r.internal) + "}";
  }
  return text + "]";
}

const std::string kOld = BaselineOf({{1, 10, 2, {{5, 3, 1}}}, {1, 11, 1, {}}});

class Baseline : public LibraryTest {
 protected:
  Baseline() { reports_.clear(); }

  static bool Compatible(const std::string& old_text, const std::string& new_text) {
    return YrEntityBaseline::IsBaselineCompatibleByData(old_text, new_text, Note);
  }
  static void Note(const char* message) { reports_.push_back(message); }

  static Texts reports_;
};
Texts Baseline::reports_;

class BaselineFile : public Baseline {
 protected:
  ~BaselineFile() override { std::filesystem::remove_all(folder_); }

  std::string Write(const std::string& name, const std::string& contents) {
    std::filesystem::create_directories(folder_);
    const std::string path = (folder_ / name).string();
    std::ofstream(path, std::ios::binary) << contents;
    return path;
  }

  const std::filesystem::path folder_ =
      std::filesystem::temp_directory_path() /
      ("yrdb_baseline_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
       "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
};

TEST_F(Baseline, WritesTheRegisteredTypesWithTheirFieldsAndOwnProperties) {
  YrRegisterHelper second;
  second.SetModule(2);
  second.SetType(77);
  second.SetVersion(1);
  ASSERT_TRUE(second.Register());
  YrRegisterHelper first;
  first.SetModule(1);
  first.SetType(10);
  first.SetVersion(3);
  first.AddGroupField(21, 1.0);
  first.AddField(20, 7);
  ASSERT_TRUE(first.Register());
  YrPropertyBuilder properties(1, 10);
  properties.AddField(9, true);
  ASSERT_EQ(properties.Buid(), 0);

  EXPECT_EQ(YrEntityBaseline::GetCurrentBaseline(),
            "[\n"
            "    {\n"
            "        \"module\": 1,\n"
            "        \"type\": 10,\n"
            "        \"version\": 3,\n"
            "        \"external\": [\n"
            "            [\n"
            "                20,\n"
            "                3,\n"
            "                1\n"
            "            ],\n"
            "            [\n"
            "                21,\n"
            "                10,\n"
            "                2\n"
            "            ]\n"
            "        ],\n"
            "        \"internal\": [\n"
            "            [\n"
            "                9,\n"
            "                11,\n"
            "                1\n"
            "            ]\n"
            "        ]\n"
            "    },\n"
            "    {\n"
            "        \"module\": 2,\n"
            "        \"type\": 77,\n"
            "        \"version\": 1,\n"
            "        \"external\": [],\n"
            "        \"internal\": []\n"
            "    }\n"
            "]");
  EXPECT_TRUE(Compatible(BaselineOf({{1, 10, 3, {{20, 3, 1}, {21, 10, 2}}, {{9, 11, 1}}},
                                   {2, 77, 1, {}}}),
                         YrEntityBaseline::GetCurrentBaseline()));
}

TEST_F(Baseline, OfNoTypeIsAnEmptyArray) {
  EXPECT_EQ(YrEntityBaseline::GetCurrentBaseline(), "[]");
}

TEST_F(Baseline, TellsWhetherTheNewOneReadsTheOld) {
  const std::string mismatch = "DB mismatch between ";
  const std::string not_found = "DB not found with ";
  const std::string smaller = "New DB size less than the old one";
  struct Case {
    const char* name;
    std::string old_text, new_text;
    bool compatible;
    Texts reports;
  };
  const Case cases[] = {
      {"itself", kOld, kOld, false, {}},
      {"an empty text", kOld, "", false, {}},
      {"itself laid out anew", kOld, " \n" + kOld + "\t", true, {}},
      {"a later version with an added field",
       BaselineOf({{1, 10, 2, {{5, 3, 1}}}}),
       BaselineOf({{1, 10, 3, {{5, 3, 1}, {6, 9, 1}}}}), true, {}},
      {"an added field at the same version",
       BaselineOf({{1, 10, 2, {{5, 3, 1}}}}),
       BaselineOf({{1, 10, 2, {{5, 3, 1}, {6, 9, 1}}}}), false,
       {mismatch + "module=1,type=10,version=2,external=<5,3,1>,internal= and "
                   "module=1,type=10,version=2,external=<5,3,1><6,9,1>,internal="}},
      {"a changed property at the same version",
       BaselineOf({{1, 10, 2, {}, {{4, 3, 1}}}}), BaselineOf({{1, 10, 2, {}, {{4, 7, 1}}}}), false,
       {mismatch + "module=1,type=10,version=2,external=,internal=<4,3,1> and "
                   "module=1,type=10,version=2,external=,internal=<4,7,1>"}},
      {"a changed property at a later version",
       BaselineOf({{1, 10, 2, {}, {{4, 3, 1}}}}), BaselineOf({{1, 10, 3, {}, {{4, 7, 1}}}}), true,
       {}},
      {"a changed kind at a later version",
       BaselineOf({{1, 10, 2, {{5, 3, 1}}}}), BaselineOf({{1, 10, 3, {{5, 10, 1}}}}), false,
       {mismatch + "module=1,type=10,version=2,external=<5,3,1>,internal= and "
                   "module=1,type=10,version=3,external=<5,10,1>,internal="}},
      {"a dropped field at a later version",
       BaselineOf({{1, 10, 2, {{5, 3, 1}, {6, 3, 1}}}}),
       BaselineOf({{1, 10, 3, {{6, 3, 1}, {7, 3, 1}}}}), false,
       {mismatch + "module=1,type=10,version=2,external=<5,3,1><6,3,1>,internal= and "
                   "module=1,type=10,version=3,external=<6,3,1><7,3,1>,internal="}},
      {"an earlier version",
       BaselineOf({{1, 10, 3, {}}}), BaselineOf({{1, 10, 2, {}}}), false,
       {mismatch + "module=1,type=10,version=3,external=,internal= and "
                   "module=1,type=10,version=2,external=,internal="}},
      {"a missing first type", kOld, BaselineOf({{1, 11, 1, {}}, {1, 12, 1, {}}}), false,
       {not_found + "module=1,type=10,version=2"}},
      {"a missing last type", kOld, BaselineOf({{1, 9, 1, {}}, {1, 10, 2, {{5, 3, 1}}}}), false,
       {not_found + "module=1,type=11,version=1"}},
      {"records in another order", kOld, BaselineOf({{1, 11, 1, {}}, {1, 10, 2, {{5, 3, 1}}}}),
       true, {}},
      {"fields in another order",
       BaselineOf({{1, 10, 2, {{6, 3, 1}, {5, 3, 1}}}}),
       BaselineOf({{1, 10, 2, {{5, 3, 1}, {6, 3, 1}}}}), true, {}},
      {"fewer types", kOld, BaselineOf({{1, 10, 2, {{5, 3, 1}}}}), false, {smaller}},
      {"no types", kOld, "[]", false, {smaller}},
      {"an object in place of the array", kOld,
       "{\"module\":1,\"type\":10,\"version\":2,\"external\":[],\"internal\":[]}", false,
       {smaller}},
      {"versions compared in 16 bits",
       BaselineOf({{1, 10, 65535, {}}}), BaselineOf({{1, 10, 65536, {}}}), false,
       {mismatch + "module=1,type=10,version=65535,external=,internal= and "
                   "module=1,type=10,version=0,external=,internal="}},
      {"types of modules 6 and 8 and the form test that differ or are missing",
       BaselineOf({{6, 1, 1, {{1, 1, 1}}}, {1, 10, 2, {}}, {8, 3, 1, {}}, {0, 49, 1, {}}}),
       BaselineOf({{0, 49, 9, {{1, 3, 1}}}, {1, 10, 2, {}}, {6, 1, 0, {}}, {8, 4, 1, {}}}), true,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reports_.clear();
    EXPECT_EQ(Compatible(c.old_text, c.new_text), c.compatible);
    EXPECT_EQ(reports_, c.reports);
  }
  EXPECT_TRUE(YrEntityBaseline::IsBaselineCompatibleByData(kOld, " " + kOld, nullptr));
  EXPECT_FALSE(YrEntityBaseline::IsBaselineCompatibleByData(kOld, "[]", nullptr));
}

TEST_F(Baseline, IsEqualOnlyToTheSameNonEmptyBytes) {
  EXPECT_TRUE(YrEntityBaseline::IsBaselineEqualByData(kOld, kOld, Note));
  EXPECT_FALSE(YrEntityBaseline::IsBaselineEqualByData(kOld, kOld + " ", Note));
  EXPECT_FALSE(YrEntityBaseline::IsBaselineEqualByData("", "", Note));
  EXPECT_THAT(reports_, IsEmpty());
}

// Baselines come from files that anyone may have edited.
TEST_F(Baseline, IsCompatibleWithNothingWhenItIsMalformed) {
  const std::string deep(100000, '[');
  const std::string field = "{\"module\":1,\"type\":11,\"version\":1,";
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"deep nesting", deep},
      {"deep nesting closed", deep + std::string(100000, ']')},
      {"deep nesting in a record", "[" + field + "\"external\":" + deep + "}]"},
      {"a record that is not an object", "[[1,11,1]]"},
      {"a text module", "[{\"module\":\"1\",\"type\":11,\"version\":1,\"external\":[],"
                        "\"internal\":[]}]"},
      {"a negative type", "[{\"module\":1,\"type\":-11,\"version\":1,\"external\":[],"
                          "\"internal\":[]}]"},
      {"a module beyond 32 bits", "[{\"module\":4294967297,\"type\":11,\"version\":1,"
                                  "\"external\":[],\"internal\":[]}]"},
      {"a fractional version", "[" + field.substr(0, field.size() - 1) + ".5,"
                                   "\"external\":[],\"internal\":[]}]"},
      {"no version", "[{\"module\":1,\"type\":11,\"external\":[],\"internal\":[]}]"},
      {"no external fields", "[" + field + "\"internal\":[]}]"},
      {"no internal fields", "[" + field + "\"external\":[]}]"},
      {"external fields as an object", "[" + field + "\"external\":{},\"internal\":[]}]"},
      {"a field of two numbers", "[" + field + "\"external\":[[1,3]],\"internal\":[]}]"},
      {"a field of four numbers", "[" + field + "\"external\":[],\"internal\":[[1,3,1,1]]}]"},
      {"a field that is a number", "[" + field + "\"external\":[7],\"internal\":[]}]"},
      {"a second value", kOld + "[]"},
      {"bytes after a NUL byte", kOld + std::string(1, '\0') + "]"},
      {"a stray byte before the array", "\xef" + kOld},
      {"a byte order mark", "\xef\xbb\xbf" + kOld},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reports_.clear();
    EXPECT_FALSE(Compatible(kOld, c.text));
    EXPECT_FALSE(Compatible(c.text, kOld));
    EXPECT_EQ(reports_, Texts(2, "New DB size less than the old one"));
  }
}

// Else a new baseline broken after its leading records would pass on those alone.
TEST_F(Baseline, IsCompatibleWithNothingWhenOnlyItsLeadingRecordsParse) {
  const std::string broken = kOld.substr(0, kOld.size() - 1) + ",{\"module\":1}]";
  EXPECT_FALSE(Compatible(kOld, broken));
  EXPECT_FALSE(Compatible(broken, kOld));
  for (std::size_t size = 0; size < kOld.size(); ++size) {
    SCOPED_TRACE(kOld.substr(0, size));
    EXPECT_FALSE(Compatible(BaselineOf({{1, 9, 1, {}}}) , kOld.substr(0, size)));
    EXPECT_FALSE(Compatible(kOld.substr(0, size), kOld));
  }
}

// The writer keeps bytes as they are, so the reader must not insist on UTF-8.
TEST_F(Baseline, ReadsBytesThatAreNotUtf8) {
  const std::string latin = "[{\"module\":1,\"type\":10,\"version\":2,\"external\":[[5,3,1]],"
                            "\"internal\":[],\"note\":\"caf\xe9\"},{\"module\":1,\"type\":11,"
                            "\"version\":1,\"external\":[],\"internal\":[]}]";
  EXPECT_TRUE(Compatible(kOld, latin));
  EXPECT_TRUE(Compatible(latin, kOld));
}

TEST_F(Baseline, TakesFieldNumbersThatAreNotUnsigned32BitIntegersAsZero) {
  const std::string odd = "[{\"module\":1,\"type\":10,\"version\":2,\"external\":[[5,3,1],"
                          "[6,-1,\"x\"]],\"internal\":[]}]";
  EXPECT_TRUE(Compatible(odd, BaselineOf({{1, 10, 3, {{5, 3, 1}, {6, 0, 0}}}})));
  EXPECT_FALSE(Compatible(odd, BaselineOf({{1, 10, 3, {{5, 3, 1}, {6, 1, 0}}}})));
}

TEST_F(BaselineFile, HoldsTheTextAfterTheMarkerLine) {
  struct Case {
    const char* name;
    std::string contents, text;
  };
  const Case cases[] = {
      {"the marker alone", "YR_Kivan\n" + kOld, kOld},
      {"the marker and more", "YR_Kivan v7 2026\n" + kOld + "\n", kOld + "\n"},
      {"a marker line and nothing after", "YR_Kivan\n", ""},
      {"the marker without a line end", "YR_Kivan" + kOld, ""},
      {"a space before the marker", " YR_Kivan\n" + kOld, ""},
      {"another word", "YR_Other\n" + kOld, ""},
      {"the marker later on the line", "x YR_Kivan\n" + kOld, ""},
      {"a short first line", "YR_Kiva\n" + kOld, ""},
      {"an empty first line", "\nYR_Kivan\n" + kOld, ""},
      {"an empty file", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(YrEntityBaseline::GetBaselineByFile(Write("baseline.txt", c.contents)), c.text);
  }
  EXPECT_EQ(YrEntityBaseline::GetBaselineByFile((folder_ / "missing.txt").string()), "");
}

TEST_F(BaselineFile, ComparesTheTextsOfTwoFiles) {
  const std::string old_path = Write("old.txt", "YR_Kivan\n" + kOld);
  const std::string same_path = Write("same.txt", "YR_Kivan 2\n" + kOld);
  const std::string new_path = Write("new.txt", "YR_Kivan\n" + kOld + "\n");
  const std::string unmarked_path = Write("unmarked.txt", "Kivan\n" + kOld + "\n");
  EXPECT_TRUE(YrEntityBaseline::IsBaselineEqualByFile(old_path, same_path, Note));
  EXPECT_FALSE(YrEntityBaseline::IsBaselineEqualByFile(old_path, new_path, Note));
  EXPECT_FALSE(YrEntityBaseline::IsBaselineCompatibleByFile(old_path, same_path, Note));
  EXPECT_TRUE(YrEntityBaseline::IsBaselineCompatibleByFile(old_path, new_path, Note));
  EXPECT_FALSE(YrEntityBaseline::IsBaselineCompatibleByFile(old_path, unmarked_path, Note));
  EXPECT_FALSE(YrEntityBaseline::IsBaselineEqualByFile(unmarked_path, unmarked_path, Note));
  EXPECT_THAT(reports_, IsEmpty());
}

}  // namespace
}  // namespace TALVOR::KIVAN::DB::detail
