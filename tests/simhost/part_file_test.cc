#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/orra/application.h"
#include "simhost/control.h"
#include "support/dummy_plugin.h"

namespace simhost {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;

const DummyObj::Values kValues = {'A', -2, -3, -(std::int64_t{1} << 40), 1.5f, -2.25};

// A part with two blocks, a face and a group, written to a file of its own.
class PartFile : public ::testing::Test {
 protected:
  void SetUp() override {
    NewPart();
    SetVersionText("1.7");
    block_ = factory_.AddBlock(kValues);
    inactive_ = factory_.AddBlock();
    face_ = AddHostObject("face");
    SetInactive(inactive_, true);
    const YrObjHandle block{block_};
    YrOmNameSet(&block, "block");
    YrOmObjGrpHeadCreate(&group_);
    YrOmObjGrpIns(group_, face_);
    YrOmObjGrpIns(group_, block_);
    YrDbRootPart::SetRootCAEIdx(block_);
    DeleteObject(deleted_ = AddHostObject());
    ASSERT_EQ(WritePart(path_).error, "");
  }
  void TearDown() override {
    Reset();
    std::remove(path_.c_str());
  }

  std::string FileBytes() const {
    std::ifstream file(path_, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
  }

  // Reads the bytes as a part file and returns the error.
  std::string ReadBytes(const std::string& bytes) const {
    std::ofstream(path_, std::ios::binary) << bytes;
    return ReadPart(path_).error;
  }

  DummyFactory factory_{7, 42};
  const std::string path_ = ::testing::TempDir() + "part" + std::to_string(std::random_device()());
  int block_, inactive_, face_, group_, deleted_;
};

TEST_F(PartFile, ReadsBackEqual) {
  const std::string written = FileBytes();
  EXPECT_THAT(written, StartsWith("Kivan,1.7,\n"));
  DropPart();
  ASSERT_EQ(ReadPart(path_).error, "");
  EXPECT_EQ(WgOm.part_path, path_);

  const YrObjHandle block{block_}, inactive{inactive_}, face{face_};
  EXPECT_EQ(DummyAt(block_)->values, kValues);
  EXPECT_EQ(DummyAt(block_)->GetIdx(), block_);
  EXPECT_STREQ(YrOmNameGet(&block), "block");
  EXPECT_STREQ(YrOmNameGet(&face), "face");
  EXPECT_EQ(YrOmObjIsInactive(&inactive), 1);
  EXPECT_EQ(YrDbRootPart::GetRootCAEIdx(), block_);
  std::vector<int> members;
  YrOmObjGrpGet(group_, &members);
  EXPECT_THAT(members, ElementsAre(face_, block_));

  ASSERT_TRUE(WritePart(path_).ok());
  EXPECT_EQ(FileBytes(), written);
  EXPECT_GT(AddHostObject(), deleted_);
}

// The layout of the file, spelled out byte by byte.
class Layout {
 public:
  template <typename T>
  Layout& Put(T value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof value);
    for (std::size_t i = 0; i < sizeof value; ++i) bytes_ += static_cast<char>(bits >> (8 * i));
    return *this;
  }
  Layout& Bytes(const std::string& bytes) {
    bytes_ += bytes;
    return *this;
  }
  Layout& Number(std::uint64_t number) {
    for (; number >= 0x80; number >>= 7) bytes_ += static_cast<char>(number | 0x80);
    return Put(static_cast<std::uint8_t>(number));
  }
  Layout& Text(const std::string& text) { return Number(text.size()).Bytes(text); }
  Layout& Checksum(const std::string& covered) {
    return Put(static_cast<std::uint32_t>(
        crc32_z(0, reinterpret_cast<const Bytef*>(covered.data()), covered.size())));
  }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

std::string RecordOf(const DummyObj::Values& values) {
  Layout record;
  std::apply([&](auto... value) { (record.Put(value), ...); }, values);
  return record.bytes();
}

// The bits of an object's head.
constexpr std::uint8_t kInactive = 1, kNamed = 2, kGap = 4, kClass = 8, kLength = 16, kPatch = 32;

TEST_F(PartFile, LaysOutItsBytesAsDocumented) {
  const std::string values = RecordOf(kValues), zeros = RecordOf({});
  ASSERT_EQ(values.size(), zeros.size());
  Layout file;
  file.Bytes("Kivan,1.7,\n").Number(deleted_ + 1).Number(block_ + 1);
  file.Number(1).Put<std::int64_t>(7).Put<std::int64_t>(42);
  // The second block takes its index, class and record length from the first, and its record is
  // a patch of the first one's in three runs; each list counts its indices from 0.
  file.Number(2).Put<std::uint8_t>(kNamed | kClass | kLength).Number(0).Text("block");
  file.Number(values.size()).Bytes(values);
  file.Put<std::uint8_t>(kInactive | kPatch).Number(3).Number(0).Text(zeros.substr(0, 7));
  file.Number(5).Text(zeros.substr(12, 7)).Number(6).Text(zeros.substr(25, 2));
  file.Number(1).Put<std::uint8_t>(kNamed | kGap).Number(face_ - 1).Text("face");
  // Members go as the zigzag of their steps: +3, then -2.
  file.Number(1).Put(kGap).Number(group_ - 1).Number(2).Number(6).Number(3);
  file.Checksum(file.bytes());
  EXPECT_EQ(FileBytes(), file.bytes());
}

TEST_F(PartFile, TakesADeletedObjectOutOfTheGroupsOfAPartReadBack) {
  DropPart();
  ASSERT_EQ(ReadPart(path_).error, "");
  DeleteObject(face_);
  std::vector<int> members;
  ASSERT_EQ(YrOmObjGrpGet(group_, &members), 0);
  EXPECT_THAT(members, ElementsAre(block_));
}

// Objects are found by index whether the part's indices are dense or a file leaves most unused.
TEST_F(PartFile, FindsTheObjectsOfAPartWhoseIndicesAreSparse) {
  std::string bytes = FileBytes();
  constexpr int kNextIndex = 1 << 30;
  bytes.replace(std::string("Kivan,1.7,\n").size(), 1, "\x80\x80\x80\x80\x04");
  ASSERT_EQ(ReadPartBytes(SealPartBytes(bytes)).error, "");
  EXPECT_EQ(DummyAt(block_)->values, kValues);
  const YrObjHandle face{face_};
  EXPECT_STREQ(YrOmNameGet(&face), "face");
  const int added = AddHostObject("added");
  EXPECT_EQ(added, kNextIndex);
  const YrObjHandle found{added};
  EXPECT_STREQ(YrOmNameGet(&found), "added");

  ASSERT_EQ(YrOmObjGrpIns(group_, added), 0);
  DeleteObject(added);
  std::vector<int> members;
  ASSERT_EQ(YrOmObjGrpGet(group_, &members), 0);
  EXPECT_THAT(members, ElementsAre(face_, block_));

  // Written from the part's map of objects, they still go by ascending index.
  std::string written;
  ASSERT_TRUE(WritePartBytes(written).ok());
  ASSERT_EQ(ReadPartBytes(written).error, "");
  EXPECT_EQ(DummyAt(block_)->values, kValues);
  EXPECT_STREQ(YrOmNameGet(&face), "face");
}

// Each block takes from the one before it only what the two share: here classes and record
// lengths change from block to block, and back.
TEST_F(PartFile, ReadsBackBlocksWhoseClassesAndLengthsChangeInTurn) {
  DummyFactory other{7, 43};
  other.new_objects_omit_last_value = true;
  const DummyObj::Values values = {'B', 2, 3, 4, 5.5f, 0.0};
  const int first = other.AddBlock(values), second = factory_.AddBlock(kValues);
  const int third = other.AddBlock(values);
  ASSERT_TRUE(WritePart(path_).ok());
  const std::string written = FileBytes();
  DropPart();
  ASSERT_EQ(ReadPart(path_).error, "");
  for (const int index : {block_, second}) EXPECT_EQ(DummyAt(index)->values, kValues) << index;
  for (const int index : {first, third}) EXPECT_EQ(DummyAt(index)->values, values) << index;
  EXPECT_EQ(DummyAt(inactive_)->values, DummyObj::Values());
  ASSERT_TRUE(WritePart(path_).ok());
  EXPECT_EQ(FileBytes(), written);
}

// A record is kept as a patch of the one before it where that is shorter: records alike but for
// a few bytes, the same or wholly different each read back as written.
TEST_F(PartFile, ReadsBackRecordsKeptAsPatchesOfTheOneBefore) {
  const std::vector<DummyObj::Values> values = {
      {'A', -2, -3, 1, 1.5f, -2.25}, {'A', -2, -3, 2, 1.5f, -2.25}, {'A', -2, -3, 2, 1.5f, -2.25},
      {'B', 7, -3, 3, 1.5f, 9.0},    {'\xff', -1, -1, -1, -1.0f, -1.0}};
  DropPart();
  NewPart();
  std::vector<int> blocks;
  for (const auto& record : values) blocks.push_back(factory_.AddBlock(record));
  ASSERT_TRUE(WritePart(path_).ok());
  const std::string written = FileBytes();
  EXPECT_LT(written.size(), values.size() * RecordOf(values[0]).size());
  DropPart();
  ASSERT_EQ(ReadPart(path_).error, "");
  for (std::size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(DummyAt(blocks[i])->values, values[i]) << i;
  }
  ASSERT_TRUE(WritePart(path_).ok());
  EXPECT_EQ(FileBytes(), written);
}

// Blocks whose record is a string of bytes of one length, a stream call for each.
class BytesObj : public DummyObj {
 public:
  explicit BytesObj(std::size_t length) : bytes(length, '\0') {}
  int Io(YrOmStream* stream) override {
    for (char& byte : bytes) OmIoChar(stream, &byte);
    return 0;
  }
  int CopyTo(YrDbBaseObj* target) override {
    static_cast<BytesObj*>(target)->bytes = bytes;
    return 0;
  }

  std::string bytes;
};

// Makes blocks of the length last set.
class BytesFactory : public YrDbBaseFac {
 public:
  BytesFactory() { YrDbBaseFacLog(kFamily, kKey, this, nullptr); }
  ~BytesFactory() override { YrDbBaseFacUnLog(kFamily, kKey); }

  YrDbBaseObj* Create() override {
    objects_.push_back(std::make_unique<BytesObj>(length_));
    return objects_.back().get();
  }
  void Delete(YrDbBaseObj*) override {}  // Each object stays until the factory goes.

  int AddBlock(const std::string& bytes) {
    length_ = bytes.size();
    BytesObj free_object(length_);
    free_object.bytes = bytes;
    WsObjHandle handle;
    return CdBaseBlkCreate(kFamily, kKey, &free_object, &handle) == 0 ? handle.index : -1;
  }

 private:
  static constexpr std::int64_t kFamily = 8, kKey = 43;
  std::size_t length_ = 0;
  std::vector<std::unique_ptr<BytesObj>> objects_;
};

// Two blocks whose records differ at the given bytes: the second one's patch has a run for each
// stretch of differences that agreeing bytes fewer than three break, wherever the stretch lies
// against the record's words and its end. A patch that would not be shorter than the record is
// left out.
class PartFilePatch : public ::testing::Test {
 protected:
  void TearDown() override { Reset(); }

  BytesFactory factory_;
};

TEST_F(PartFilePatch, PutsARunForEachStretchOfDifferences) {
  using Runs = std::vector<std::pair<std::size_t, std::size_t>>;  // Where each puts and stops.
  const struct {
    std::size_t length;
    std::vector<std::size_t> differ;
    Runs runs;
    bool patch;
  } cases[] = {
      {200, {}, {}, true},
      {200, {0}, {{0, 1}}, true},
      {200, {63, 64}, {{63, 65}}, true},
      {200, {60, 63}, {{60, 64}}, true},
      {200, {60, 64}, {{60, 61}, {64, 65}}, true},
      {200, {62, 65}, {{62, 66}}, true},
      {200, {127, 130, 131, 135}, {{127, 132}, {135, 136}}, true},
      {200, {191, 192}, {{191, 193}}, true},
      {200, {197, 199}, {{197, 200}}, true},
      {200, {199}, {{199, 200}}, true},
      {130, {125, 129}, {{125, 126}, {129, 130}}, true},
      {130, {126, 129}, {{126, 130}}, true},
      {64, {63}, {{63, 64}}, true},
      {64, {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32, 34, 36, 38, 40, 42, 44,
            46, 48, 50, 52, 54, 56, 58, 60, 62},
       {}, false},
      {10, {2, 5}, {{2, 6}}, true},
      {10, {0, 9}, {{0, 1}, {9, 10}}, true},
      {4, {1}, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.differ) + " of " + std::to_string(c.length));
    NewPart();
    std::string first(c.length, '\0'), second;
    for (std::size_t at = 0; at < c.length; ++at) first[at] = static_cast<char>('a' + at % 26);
    second = first;
    for (std::size_t at : c.differ) second[at] = static_cast<char>(second[at] ^ 0x20);
    factory_.AddBlock(first);
    const int index = factory_.AddBlock(second);
    std::string file;
    ASSERT_TRUE(WritePartBytes(file).ok());

    Layout item;  // The second block's, which the two empty lists and the checksum follow.
    if (c.patch) {
      item.Put<std::uint8_t>(kPatch).Number(c.runs.size());
      std::size_t at = 0;
      for (const auto& [start, end] : c.runs) {
        item.Number(start - at).Text(second.substr(start, end - start));
        at = end;
      }
    } else {
      item.Put<std::uint8_t>(0).Bytes(second);
    }
    const std::string expected = item.bytes() + std::string(2, '\0');
    ASSERT_GT(file.size(), expected.size() + 4);
    EXPECT_EQ(file.substr(file.size() - 4 - expected.size(), expected.size()), expected);

    ASSERT_EQ(ReadPartBytes(file).error, "");
    const YrObjHandle handle{index};
    EXPECT_EQ(static_cast<BytesObj*>(CdBaseBlkGetImplUtil(&handle))->bytes, second);
  }
}

TEST_F(PartFile, RefusesEveryTruncationAndEveryDamagedByte) {
  const std::string good = FileBytes();
  for (std::size_t i = 0; i < good.size(); ++i) {
    SCOPED_TRACE(i);
    std::string damaged = good;
    damaged[i] ^= '\x80';
    EXPECT_NE(ReadBytes(damaged), "");
    EXPECT_NE(ReadBytes(good.substr(0, i)), "");
  }
  EXPECT_NE(ReadBytes(good + "x"), "");
  EXPECT_EQ(DummyAt(block_)->values, kValues);
  EXPECT_EQ(factory_.live_objects(), 2u);
}

TEST_F(PartFile, ChecksCountsLengthsAndRecordsWhereTheyStand) {
  const std::string good = FileBytes();
  const std::size_t name = good.find("block"), members = good.size() - 4 - 3;
  const std::string huge = "\xff\xff\xff\x7f";
  const struct {
    const char* what;
    std::size_t offset;
    std::string put;
    const char* error;
  } cases[] = {
      {"block count", good.find('\n') + 20, huge, "a count exceeds the file"},
      {"head", name - 3, "\x40", "an object's head is unknown"},
      {"class", name - 2, "\x01", "a block's class is unknown"},
      {"name length", name - 1, huge, "a length exceeds the file"},
      {"record length", name + 5, huge, "a length exceeds the file"},
      {"record", name + 6, "Z", "the file fails its checksum"},
      {"patch", name + 35, "\x7f", "a patch exceeds its record"},
      {"patch and length", name + 33, "\x31", "a patch has no record to patch"},
      {"member count", members, huge, "a count exceeds the file"},
      {"member", members + 1, "\x7f", "a member is missing"},
      {"number", members + 1, "\xff\xff\xff\xff\xff\xff\xff\xff\xff\x01", "a number is too long"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadBytes(std::string(good).replace(c.offset, 1, c.put)), c.error) << c.what;
  }
}

// The second block's record is a patch of the first one's in three runs; its last run puts two
// bytes after six kept ones, which end the record. Each case, sealed, changes that run's numbers:
// one byte each, or a number spelt in two bytes.
TEST_F(PartFile, RefusesAPatchRunThatPassesTheEndOfItsRecord) {
  using namespace std::string_literals;
  const std::string good = FileBytes();
  const std::size_t last_run = good.find("block") + 53;
  ASSERT_EQ(good.substr(last_run, 2), "\x06\x02"s);
  const struct {
    const char* what;
    std::string put;
    const char* error;
  } cases[] = {
      {"as written", "\x06\x02"s, ""},
      {"a longer spelling of the same", "\x86\x00\x82\x00"s, ""},
      {"one more kept byte", "\x07\x02"s, "a patch exceeds its record"},
      {"one more kept byte, spelt long", "\x87\x00\x02"s, "a patch exceeds its record"},
      {"one more put byte", "\x06\x03"s, "a patch exceeds its record"},
      {"one more put byte, spelt long", "\x06\x83\x00"s, "a patch exceeds its record"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ReadPartBytes(SealPartBytes(std::string(good).replace(last_run, 2, c.put))).error,
              c.error);
    EXPECT_EQ(DummyAt(block_)->values, kValues);
    EXPECT_EQ(DummyAt(inactive_)->values, DummyObj::Values());
  }
}

// The same last run, in a file that ends after its numbers or within the bytes that it puts.
TEST_F(PartFile, RefusesAPatchRunThatPassesTheEndOfTheFile) {
  const std::string good = FileBytes();
  const std::size_t last_run = good.find("block") + 53;
  for (const std::size_t kept : {2, 3}) {
    SCOPED_TRACE(kept);
    EXPECT_EQ(ReadBytes(good.substr(0, last_run + kept)), "a length exceeds the file");
  }
}

TEST_F(PartFile, KeepsTheActivePartWhenABlockCannotBeRead) {
  DummyAt(inactive_)->omits_last_value = true;
  ASSERT_TRUE(WritePart(path_).ok());
  const DummyObj* before = DummyAt(block_);

  EXPECT_EQ(ReadPart(path_).error, "a block did not read its record");
  EXPECT_EQ(factory_.live_objects(), 2u);
  YrDbBaseFacUnLog(7, 42);
  EXPECT_EQ(ReadPart(path_).error, "no factory makes a block's object");
  EXPECT_EQ(DummyAt(block_), before);
}

// The host finds a read block's factory through its own look-up, which a failure meant for a
// plug-in's call neither counts nor spends.
TEST_F(PartFile, ReadsBlocksWithoutSpendingAFailureMeantForAPlugInsFactoryLookUp) {
  const int calls = CallCount(Call::kFactoryGet);
  FailCall(Call::kFactoryGet);
  ASSERT_EQ(ReadPart(path_).error, "");
  EXPECT_EQ(DummyAt(block_)->values, kValues);
  EXPECT_EQ(CallCount(Call::kFactoryGet), calls);
  EXPECT_EQ(YrDbBaseFacGet(7, 42), nullptr);
  EXPECT_EQ(YrDbBaseFacGet(7, 42), &factory_);
}

TEST_F(PartFile, RefusesARecordThatItsBlockLeavesPartlyUnread) {
  factory_.new_objects_omit_last_value = true;
  EXPECT_EQ(ReadPart(path_).error, "a block left its record partly unread");
  EXPECT_EQ(DummyAt(block_)->values, kValues);
}

TEST_F(PartFile, ReadsAndWritesBytesAndSealsDamagedRecordsSoTheirBlocksSeeThem) {
  const std::string good = FileBytes();
  std::string bytes;
  ASSERT_TRUE(WritePartBytes(bytes).ok());
  EXPECT_EQ(bytes, good);
  EXPECT_EQ(SealPartBytes(good + "trailing"), good);

  std::string damaged = good;
  const std::size_t first_value = good.find("block") + 5 + 1;
  damaged[first_value] = 'Z';
  EXPECT_EQ(ReadPartBytes(damaged).error, "the file fails its checksum");
  ASSERT_EQ(ReadPartBytes(SealPartBytes(damaged)).error, "");
  EXPECT_EQ(std::get<char>(DummyAt(block_)->values), 'Z');
  EXPECT_EQ(WgOm.part_path, std::string());

  EXPECT_EQ(SealPartBytes(good.substr(0, 40)), good.substr(0, 40)) << "a truncated file stays so";
  DropPart();
  EXPECT_FALSE(WritePartBytes(bytes).ok());
}

TEST_F(PartFile, ReportsAPathThatCannotBeUsed) {
  EXPECT_FALSE(WritePart(path_ + "/below/a/file").ok());
  EXPECT_FALSE(ReadPart(path_ + ".missing").ok());
  EXPECT_FALSE(ReadPart(::testing::TempDir()).ok());
  EXPECT_EQ(WgOm.part_path, path_);
}

TEST_F(PartFile, KeepsWhatThePathHeldWhenTheDiskIsFull) {
  const std::string before = FileBytes();
  AddHostObject("added");
  FailCall(Call::kDiskFull);
  EXPECT_EQ(WritePart(path_).error, "cannot write the file");
  EXPECT_EQ(FileBytes(), before);
  EXPECT_FALSE(std::ifstream(path_ + ".new").is_open());

  ASSERT_TRUE(WritePart(path_).ok());
  EXPECT_NE(FileBytes(), before);
}

}  // namespace
}  // namespace simhost
