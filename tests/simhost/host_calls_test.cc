#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/orra/application.h"
#include "host/orra/blocks.h"
#include "simhost/control.h"
#include "simhost/memory_stream.h"
#include "support/dummy_plugin.h"

namespace simhost {
namespace {

using ::testing::ElementsAre;
using ::testing::FieldsAre;

class SimulatedHost : public ::testing::Test {
 protected:
  SimulatedHost() { NewPart(); }
  ~SimulatedHost() override { Reset(); }

  DummyFactory factory_{7, 42};
};

TEST_F(SimulatedHost, NeverReusesTheIndexOfADeletedBlock) {
  YrObjHandle block{factory_.AddBlock()};
  ASSERT_EQ(YrOmObjClass(&block), kOmBlockClass);
  EXPECT_NE(block.record->live, 0u);

  DeleteObject(block.index);
  EXPECT_EQ(block.record->live, 0u);
  EXPECT_EQ(factory_.live_objects(), 0u);
  EXPECT_GT(factory_.AddBlock(), block.index);
  for (int index : {block.index, 0, -1}) {
    YrObjHandle nothing{index};
    std::int64_t family = 0, key = 0;
    EXPECT_EQ(YrOmObjClass(&nothing), -1);
    EXPECT_NE(CdBaseBlkGetClass(&nothing, &family, &key), 0);
    EXPECT_EQ(std::make_pair(family, key), std::make_pair(std::int64_t{-1}, std::int64_t{-1}));
  }
}

// Enough objects to fill many of the chunks that hold them, each with a name of its own, which
// every later one must leave as it was; records are handed out by address and must never move.
TEST_F(SimulatedHost, KeepsEveryObjectInPlaceAndIntactAsThePartGrows) {
  std::vector<std::pair<int, YrOmRecord*>> objects;
  for (int i = 0; i < 3000; ++i) {
    YrObjHandle object{AddHostObject("object " + std::to_string(i) + std::string(20, 'x'))};
    ASSERT_EQ(YrOmUpdHandle_Bin(&object), 0);
    objects.emplace_back(object.index, object.record);
  }
  for (std::size_t i = 0; i < objects.size(); ++i) {
    YrObjHandle object{objects[i].first};
    ASSERT_EQ(YrOmUpdHandle_Bin(&object), 0);
    ASSERT_EQ(object.record, objects[i].second) << i;
    ASSERT_EQ(YrOmNameGet(&object), "object " + std::to_string(i) + std::string(20, 'x')) << i;
  }
}

// Blocks share their class with the others of it, so each must keep its own as the classes change
// from block to block, in a family or in the key alone, also in a part read back from its file.
TEST_F(SimulatedHost, TellsTheClassOfEachBlockAsClassesChangeInTurn) {
  DummyFactory same_key{8, 42}, same_family{7, 43};
  const std::vector<std::pair<DummyFactory*, std::pair<std::int64_t, std::int64_t>>> made = {
      {&factory_, {7, 42}}, {&same_key, {8, 42}},    {&same_family, {7, 43}},
      {&factory_, {7, 42}}, {&same_family, {7, 43}}, {&same_key, {8, 42}}};
  std::vector<int> blocks;
  for (const auto& [factory, key] : made) blocks.push_back(factory->AddBlock());
  const auto expect_classes = [&](const char* part) {
    SCOPED_TRACE(part);
    for (std::size_t i = 0; i < made.size(); ++i) {
      const WsObjHandle block{blocks[i]};
      std::int64_t family = 0, key = 0;
      ASSERT_EQ(CdBaseBlkGetClass(&block, &family, &key), 0) << i;
      EXPECT_EQ(std::make_pair(family, key), made[i].second) << i;
    }
  };
  expect_classes("as made");
  std::string bytes;
  ASSERT_TRUE(WritePartBytes(bytes).ok());
  DropPart();
  ASSERT_EQ(ReadPartBytes(bytes).error, "");
  expect_classes("read back");
}

TEST_F(SimulatedHost, CreatesNoBlockWithoutAFactoryOrAPartOrOnDemand) {
  FailCall(Call::kBlockCreate, 2);
  EXPECT_GT(factory_.AddBlock(), 0);
  EXPECT_EQ(factory_.AddBlock(), -1);
  EXPECT_GT(factory_.AddBlock(), 0);

  DummyObj free_object;
  WsObjHandle handle;
  EXPECT_NE(CdBaseBlkCreate(7, 43, &free_object, &handle), 0);

  DropPart();
  EXPECT_EQ(WgOm.ready, 0);
  EXPECT_EQ(factory_.AddBlock(), -1);
  EXPECT_EQ(factory_.live_objects(), 0u);
}

TEST_F(SimulatedHost, GroupsCountFromZeroAndLoseDeletedMembers) {
  const int first = AddHostObject(), second = AddHostObject();
  int group = -1, position = -1;
  ASSERT_EQ(YrOmObjGrpHeadCreate(&group), 0);
  EXPECT_EQ(YrOmObjGrpIns(group, second), 0);
  EXPECT_EQ(YrOmObjGrpIns(group, first), 0);
  EXPECT_NE(YrOmObjGrpIns(group, 999), 0);
  EXPECT_NE(YrOmObjGrpIns(first, second), 0);

  EXPECT_EQ(YrOmObjGrpNth(group, 0), second);
  EXPECT_EQ(YrOmObjGrpNth(group, 2), 0);
  EXPECT_EQ(YrOmObjGrpNth(group, -1), 0);
  EXPECT_EQ(YrOmObjGrpElemPos(group, first, &position), 0);
  EXPECT_EQ(position, 1);

  DeleteObject(second);
  EXPECT_EQ(YrOmObjGrpSize(group), 1);
  EXPECT_NE(YrOmObjGrpElemPos(group, second, &position), 0);
}

TEST_F(SimulatedHost, StreamsAreLittleEndianAndAShortReadKeepsThePreset) {
  MemoryStream out;
  std::int16_t small = 0x0102;
  float one = 1.0f;
  OmIoShort(&out, &small);
  OmIoFloat(&out, &one);
  EXPECT_EQ(out.bytes(), std::string("\x02\x01\x00\x00\x80\x3f", 6));

  MemoryStream in(std::string(out.bytes()));
  std::int64_t wide = -7;
  char after = 'x';
  EXPECT_NE(OmIoInt64(&in, &wide), 0);
  EXPECT_NE(OmIoChar(&in, &after), 0) << "after a short read, every read fails";
  EXPECT_EQ(wide, -7);
  EXPECT_EQ(after, 'x');
  EXPECT_TRUE(in.ran_short());
}

// A read of one of the integer calls, its value's bits widened; the value starts as `bits` say.
template <typename T>
std::function<int(YrOmStream*, std::uint64_t&)> ReadOf(int (*read)(YrOmStream*, T*)) {
  return [read](YrOmStream* stream, std::uint64_t& bits) {
    auto value = static_cast<T>(bits);
    const int answer = read(stream, &value);
    bits = static_cast<std::make_unsigned_t<T>>(value);
    return answer;
  };
}

// Each width reads a value that ends with the bytes, and fails where one byte is missing, though
// the bytes that a read borrows go on past the stream's end.
TEST_F(SimulatedHost, StreamsReadAValueUpToTheLastByteAndNoFurther) {
  const std::string bytes = "\x01\x02\x03\x04\x05\x06\x07\x08\x09";
  const struct {
    std::size_t width;
    std::function<int(YrOmStream*, std::uint64_t&)> read;
  } cases[] = {
      {1, ReadOf(OmIoChar)}, {2, ReadOf(OmIoShort)}, {4, ReadOf(OmIoInt)}, {8, ReadOf(OmIoInt64)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    MemoryStream exact(bytes.substr(0, c.width));
    std::uint64_t value = 0;
    EXPECT_EQ(c.read(&exact, value), 0);
    EXPECT_EQ(value, 0x0807060504030201u & (~std::uint64_t{0} >> (64 - 8 * c.width)));
    EXPECT_EQ(exact.remaining(), 0u);
    EXPECT_FALSE(exact.ran_short());

    MemoryStream borrowed(std::string_view(bytes).substr(0, c.width - 1), MemoryStream::Borrowed{});
    value = 0x5A;
    EXPECT_NE(c.read(&borrowed, value), 0);
    EXPECT_EQ(value, 0x5Au) << "a failed read keeps the preset";
    EXPECT_TRUE(borrowed.ran_short());
  }
}

// The room a writing stream grows into, cleared or taken, holds what was written since, in order.
TEST_F(SimulatedHost, StreamsWriteThroughEveryGrowthOfTheirRoom) {
  MemoryStream out;
  std::string expected;
  for (std::int32_t i = 0; i < 1000; ++i) {
    ASSERT_EQ(OmIoInt(&out, &i), 0);
    char value = static_cast<char>(i);
    ASSERT_EQ(OmIoChar(&out, &value), 0);
    for (int shift = 0; shift < 32; shift += 8) expected += static_cast<char>(i >> shift);
    expected += value;
  }
  EXPECT_EQ(out.bytes(), expected);
  EXPECT_EQ(out.take_bytes(), expected);
  double half = 0.5;
  ASSERT_EQ(OmIoDouble(&out, &half), 0);
  EXPECT_EQ(out.bytes(), std::string("\0\0\0\0\0\0\xe0\x3f", 8)) << "after the bytes were taken";
  out.clear();
  ASSERT_EQ(OmIoDouble(&out, &half), 0);
  EXPECT_EQ(out.size(), 8u) << "after a clear";
}

TEST_F(SimulatedHost, RunsAPostedCommandLaterAndOnce) {
  YrCmdFuncRegister(
      "Warn",
      [] {
        const YrAutoRevertBin bin(YeTargBin{4});
        MessageBoxA(nullptr, std::to_string(ActiveBin()).c_str(), "bin", 48);
      },
      0.0);
  YrCmdPost("~Warn", 1);
  YrCmdPost("~Unknown", 1);
  EXPECT_TRUE(TakeMessageBoxes().empty());

  EXPECT_EQ(RunPostedCommands(), 1);
  EXPECT_EQ(RunPostedCommands(), 0);
  EXPECT_THAT(TakeMessageBoxes(), ElementsAre(FieldsAre("4", "bin", 48u)));
  EXPECT_EQ(ActiveBin(), 0);
  EXPECT_EQ(YrCmdFuncUnRegister("Warn"), 0);
}

void DoNothing() {}

// Each case calls the host once and shows the state that the call changes, if any.
TEST_F(SimulatedHost, FailsACallOnDemandOnceAndAsTheHostWouldWithoutAChange) {
  const int block = factory_.AddBlock();
  YrObjHandle named{block};
  YrOmNameSet(&named, "block");
  YrCmdFuncRegister("Count", DoNothing, 0.0);
  MemoryStream out, in(std::string("\x07\0\0\0", 4));
  std::int32_t written = 7, read = -1;
  YrObjHandle resolved{block};

  const struct {
    Call call;
    std::function<bool()> succeeds;
    std::function<std::string()> state;
    std::string after;
  } cases[] = {
      {Call::kFactoryGet, [&] { return YrDbBaseFacGet(7, 42) == &factory_; }, nullptr, ""},
      {Call::kBlockImpl, [&] { return DummyAt(block) != nullptr; }, nullptr, ""},
      {Call::kUpdateHandle, [&] { return YrOmUpdHandle_Bin(&resolved) == 0; },
       [&] { return std::string(resolved.record ? "record" : "none"); }, "record"},
      {Call::kNameGet, [&] { return std::string(YrOmNameGet(&named)) == "block"; }, nullptr, ""},
      {Call::kNameLength, [&] { return YrOmNameLen(&named) == 5; }, nullptr, ""},
      {Call::kNameSet, [&] { return YrOmNameSet(&named, "renamed") == 0; },
       [&] { return std::string(YrOmNameGet(&named)); }, "renamed"},
      {Call::kSetRoot, [&] { return YrDbRootPart::SetRootCAEIdx(block) == 0; },
       [] { return std::to_string(YrDbRootPart::GetRootCAEIdx()); }, std::to_string(block)},
      {Call::kCommandRegister, [] { return YrCmdFuncRegister("Other", DoNothing, 0.0) == 0; },
       [] { return std::string(HasCommand("Other") ? "registered" : "none"); }, "registered"},
      {Call::kCommandPost, [] { return YrCmdPost("~Count", 1) == 0; },
       [] { return std::to_string(RunPostedCommands()); }, "1"},
      {Call::kStreamWrite, [&] { return OmIoInt(&out, &written) == 0; },
       [&] { return std::to_string(out.bytes().size()); }, "4"},
      {Call::kStreamRead, [&] { return OmIoInt(&in, &read) == 0; },
       [&] { return std::to_string(read); }, "7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.call));
    const auto state = [&] { return c.state ? c.state() : std::string(); };
    const std::string before = state();
    const int calls = CallCount(c.call);
    FailCall(c.call);
    EXPECT_FALSE(c.succeeds());
    EXPECT_EQ(state(), before);
    EXPECT_TRUE(c.succeeds());
    EXPECT_EQ(state(), c.state ? c.after : "");
    EXPECT_EQ(CallCount(c.call), calls + 2);
  }
  YrCmdFuncUnRegister("Count");
  YrCmdFuncUnRegister("Other");
}

TEST_F(SimulatedHost, AShortWriteDropsOneValueOfTheRecord) {
  MemoryStream out;
  FailCall(Call::kStreamWrite, 2);
  std::int32_t values[] = {1, 2, 3};
  for (std::int32_t& value : values) OmIoInt(&out, &value);
  EXPECT_EQ(out.bytes(), std::string("\x01\0\0\0\x03\0\0\0", 8));
  EXPECT_EQ(CallCount(Call::kStreamRead), 0);
}

}  // namespace
}  // namespace simhost
