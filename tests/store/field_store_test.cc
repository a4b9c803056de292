#include "store/field_store.h"

#include "support/store_test.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

using FieldStore = StoreTest;

// An operation on the store `s`, with its text for the trace.
struct Operation {
  const char* text;
  int (*run)(YrFieldStore s);
};
#define OP(call)                                 \
  Operation {                                    \
#call, [](YrFieldStore s) { return s.call; } \
  }

// Every change that starts with a copy-on-write step.
const struct Change {
  Operation operation;
  FieldId id;
  const char* after;
  std::size_t alerts_when_step_fails;
} kChanges[] = {
    {OP(Write<int>(kInt, 9)), kInt, "9", 1},
    {OP(Write<YrHandle>(kLink, -1)), kLink, "-1", 1},
    {OP(AutoWrite<int>(kInt, 9)), kInt, "9", 1},
    {OP(AutoWrite<double>(kMissing, 0.5)), kMissing, "0.5", 1},
    {OP(AddField<int>(kMissing, 3)), kMissing, "3", 1},
    {OP(AddField<float>(kInt, 3)), kInt, "7", 1},
    {OP(DropHandle(kLink, 40)), kLink, "-1", 2},
    {OP(Write<Data>(kText, "")), kText, "", 2},
    {OP(InsertInData(kText, 3, "d")), kText, "abcd", 2},
    {OP(EraseInData(kText, 1, 2)), kText, "a", 2},
    {OP(PushbackInData(kText, "de")), kText, "abcde", 2},
    {OP(PopbackInData(kText, 1)), kText, "ab", 2},
    {OP(WriteGroup<int>(kInts, 1, 9)), kInts, "[1 9]", 1},
    {OP(InsertGroup<int>(kInts, 1, 9)), kInts, "[1 9 2]", 1},
    {OP(PushbackGroup<int>(kInts, 9)), kInts, "[1 2 9]", 1},
    {OP(PushbackGroup<double>(kEmpty, 0.5)), kEmpty, "[0.5]", 1},
    {OP(PopbackGroup(kInts)), kInts, "[1]", 2},
    {OP(EraseGroup(kInts, 0)), kInts, "[2]", 2},
    {OP(ClearGroup(kInts)), kInts, "[]", 2},
    {OP(DropHandle(kLinks, 5)), kLinks, "[8 5]", 2},
    {OP(SwapGroupHandlePos(kLinks, {5, 5, 8})), kLinks, "[5 5 8]", 2},
    {OP(WriteGroup<Data>(kTexts, 1, "w")), kTexts, "[xy w]", 2},
    {OP(InsertGroup<Data>(kTexts, 1, "w")), kTexts, "[xy w z]", 1},
    {OP(PushbackGroup<Data>(kTexts, "w")), kTexts, "[xy z w]", 1},
    {OP(PopbackGroup(kTexts)), kTexts, "[xy]", 2},
    {OP(EraseGroup(kTexts, 0)), kTexts, "[z]", 1},
    {OP(ClearGroup(kTexts)), kTexts, "[]", 2},
    {OP(InsertInGroupData(kTexts, 0, 1, "w")), kTexts, "[xwy z]", 2},
    {OP(EraseInGroupData(kTexts, 0, 1, 1)), kTexts, "[x z]", 2},
    {OP(PushbackInGroupData(kTexts, 1, "w")), kTexts, "[xy zw]", 2},
    {OP(PopbackInGroupData(kTexts, 0, 1)), kTexts, "[x z]", 2},
};

TEST_F(FieldStore, EveryChangeOpensTheChangeSetAndSparesTheSnapshot) {
  for (const Change& c : kChanges) {
    SCOPED_TRACE(c.operation.text);
    TrackedStore live, snapshot;
    live.Fill();
    live.state.Begin();
    live.fields.SnapshotTo(snapshot.fields);

    EXPECT_EQ(c.operation.run(live.fields), 0);
    EXPECT_EQ(live.Contents(), FilledWith(c.id, c.after));
    EXPECT_EQ(snapshot.Contents(), kFilled);
    EXPECT_TRUE(live.state.HasChanges());
    EXPECT_THAT(Alerts(), IsEmpty());
  }
}

TEST_F(FieldStore, AFailedCopyStepStopsEveryChangeAlsoUnderEscape) {
  for (const bool escape : {false, true}) {
    simhost::SetEscape(escape);
    for (const Change& c : kChanges) {
      SCOPED_TRACE(c.operation.text);
      TrackedStore not_started;
      store_.SnapshotTo(not_started.fields);

      EXPECT_EQ(c.operation.run(not_started.fields), escape ? 0 : -1);
      EXPECT_EQ(Alerts(), DbErrors(escape ? 0 : c.alerts_when_step_fails));
      EXPECT_EQ(not_started.Contents(), kFilled);
      EXPECT_EQ(live_.Contents(), kFilled);
      EXPECT_FALSE(not_started.state.HasChanges());
    }
  }
}

TEST_F(FieldStore, NoChangeOfADeepCopyReachesItsSourceEvenUntracked) {
  for (const Change& c : kChanges) {
    SCOPED_TRACE(c.operation.text);
    TrackedStore copy;
    copy.state.SetEnabled(false);
    store_.DeepCopyTo(copy.fields);

    EXPECT_EQ(c.operation.run(copy.fields), 0);
    EXPECT_EQ(copy.Contents(), FilledWith(c.id, c.after));
    EXPECT_EQ(live_.Contents(), kFilled);
    EXPECT_FALSE(copy.state.HasChanges());
  }
}

// Where the refused reads would write.
struct {
  int number = -5;
  unsigned count = 5;
  const YrBytes* bytes = nullptr;
  const std::vector<int>* ints = nullptr;
  const Texts* texts = nullptr;
} out;

TEST_F(FieldStore, RefusalsChangeNothingAndAlertAsOftenAsTheyShould) {
  const struct {
    Operation operation;
    std::size_t alerts;
  } cases[] = {
      {OP(Read<int>(kMissing, out.number)), 0},
      {OP(Read<unsigned>(kInt, out.count)), 0},
      {OP(Read<int>(kLink, out.number)), 0},
      {OP(Read<int>(kText, out.number)), 0},
      {OP(AutoRead<int>(kLink, out.number, 1)), 0},
      {OP(Write<int>(kMissing, 1)), 0},
      {OP(Write<short>(kInt, 1)), 0},
      {OP(Write<long long>(kText, 1)), 0},
      {OP(AutoWrite<short>(kInt, 1)), 0},
      {OP(AutoWrite<int>(kLinks, 1)), 0},
      {OP(AutoWrite<int>(kText, 1)), 0},
      {OP(AddField<int>(kTexts, 1)), 0},

      {OP(Read<Data>(kMissing, out.bytes)), 1},
      {OP(Read<Data>(kInt, out.bytes)), 1},
      {OP(AddField<Data>(kInt, "x")), 1},
      {OP(AddField<Data>(kInts, "x")), 1},
      {OP(Write<Data>(kInt, "x")), 2},
      {OP(InsertInData(kText, 4, "x")), 1},
      {OP(EraseInData(kText, 1, 3)), 1},
      {OP(PopbackInData(kText, 4)), 1},
      {OP(PushbackInData(kMissing, "x")), 2},

      {OP(ReadGroup<int>(kInts, 2, out.number)), 0},
      {OP(ReadGroup<int>(kMissing, 0, out.number)), 0},
      {OP(ReadGroupAll<int>(kLinks, out.ints)), 0},
      {OP(WriteGroup<int>(kInts, 2, 9)), 0},
      {OP(WriteGroup<short>(kInts, 0, 9)), 0},
      {OP(InsertGroup<int>(kInts, 2, 9)), 0},
      {OP(InsertGroup<double>(kEmpty, 0, 9)), 0},
      {OP(PushbackGroup<int>(kLinks, 9)), 0},
      {OP(AddGroupFieldFilled<int>(kInt, 9, 0)), 0},
      {OP(AddGroupFieldFilled<bool>(kMissing, true, YrGroup::kInvalidSize)), 0},
      {OP(WriteGroup<int>(kMissing, 0, 9)), 1},
      {OP(InsertGroup<int>(kInt, 0, 9)), 1},
      {OP(PushbackGroup<int>(kTexts, 9)), 1},

      {OP(InsertGroup<Data>(kMissing, 0, "x")), 0},
      {OP(InsertGroup<Data>(kTexts, 2, "x")), 0},
      {OP(PushbackGroup<Data>(kInts, "x")), 0},
      {OP(ReadGroup<Data>(kTexts, 2, out.bytes)), 1},
      {OP(ReadGroupAll<Data>(kInts, out.texts)), 1},
      {OP(WriteGroup<Data>(kTexts, 2, "x")), 1},
      {OP(WriteGroup<Data>(kMissing, 0, "x")), 2},
      {OP(AddGroupField<Data>(kText, "x")), 1},
      {OP(AddGroupFieldFilled<Data>(kMissing, "x", YrGroup::kInvalidSize)), 1},
      {OP(InsertInGroupData(kTexts, 0, 2, "x")), 1},
      {OP(EraseInGroupData(kTexts, 1, 0, 2)), 1},
      {OP(PushbackInGroupData(kTexts, 2, "x")), 1},
      {OP(PopbackInGroupData(kInts, 0, 0)), 2},

      {OP(ReadGroupSize(kInt, out.count)), 1},
      {OP(PopbackGroup(kEmpty)), 1},
      {OP(EraseGroup(kInts, 2)), 1},
      {OP(EraseGroup(kTexts, 2)), 1},
      {OP(ClearGroup(kMissing)), 1},

      {OP(ReadHandleGroup(kInts, out.ints)), 1},
      {OP(DropHandle(kLink, 41)), 1},
      {OP(DropHandle(kInt, 7)), 1},
      {OP(DropHandle(kLinks, 6)), 1},
      {OP(DropHandle(kInts, 1)), 1},
      {OP(DropHandle(kMissing, -1)), 1},
      {OP(SwapGroupHandlePos(kLinks, {5, 8, 8})), 1},
      {OP(SwapGroupHandlePos(kInts, {2, 1})), 1},
      {OP(SwapGroupHandlePos(kLink, {40})), 2},
  };
  for (const bool escape : {false, true}) {
    simhost::SetEscape(escape);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.operation.text);
      EXPECT_EQ(c.operation.run(store_), escape && c.alerts > 0 ? 0 : -1);
      EXPECT_EQ(Alerts(), DbErrors(escape ? 0 : c.alerts));
      EXPECT_EQ(live_.Contents(), kFilled);
      EXPECT_TRUE(out.number == -5 && out.count == 5 && !out.bytes && !out.ints && !out.texts);
    }
  }
}

TEST_F(FieldStore, ShowsReadErrorForAMissingGroupOfByteDataAlsoUnderEscape) {
  const YrBytes* bytes = nullptr;
  EXPECT_EQ(store_.ReadGroup<Data>(kInts, 0, bytes), -1);
  EXPECT_THAT(Alerts(), ElementsAre("read error", "error cae db"));
  simhost::SetEscape(true);
  EXPECT_EQ(store_.ReadGroup<Data>(kMissing, 0, bytes), 0);
  EXPECT_THAT(Alerts(), ElementsAre("read error"));
  EXPECT_EQ(bytes, nullptr);
}

TEST_F(FieldStore, HoldsEveryKindInBothShapes) {
  ForEachKind([this](auto kind) {
    using T = typename decltype(kind)::Type;
    const std::uint32_t single = 100 + kind.kCode, group = 200 + kind.kCode;
    EXPECT_EQ(store_.AddField<T>(single, {}), 0);
    EXPECT_EQ(store_.Write<T>(single, Sample<T>()), 0);
    EXPECT_EQ(store_.AddGroupFieldFilled<T>(group, Sample<T>(), 3), 0);

    YrReadOut<T> element{};
    std::uint32_t size = 0;
    EXPECT_EQ(ValueOf<T>(store_, single), Sample<T>());
    EXPECT_EQ(store_.ReadGroup<T>(group, 2, element) | store_.ReadGroupSize(group, size), 0);
    EXPECT_EQ(Deref(element), Sample<T>());
    EXPECT_EQ(size, 3u);
  });
}

TEST_F(FieldStore, AutoReadFallsBackWithoutAddingAField) {
  int value = 0;
  EXPECT_EQ(store_.AutoRead<int>(kInt, value, -1), 0);
  EXPECT_EQ(value, 7);
  EXPECT_EQ(store_.AutoRead<int>(kMissing, value, -1), 0);
  EXPECT_EQ(value, -1);
  EXPECT_EQ(live_.Contents(), kFilled);
}

// Only a scalar is read: byte data and groups under the id read as the fallback, and a scalar of
// another kind is refused with the out value left alone.
TEST_F(FieldStore, AutoReadTakesOnlyAScalarOfItsOwnKind) {
  const struct {
    FieldId id;
    int result;
    double value;
  } cases[] = {{kText, 0, -1.0}, {kInts, 0, -1.0}, {kTexts, 0, -1.0}, {kInt, -1, 4.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    double value = 4.0;
    EXPECT_EQ(store_.AutoRead<double>(c.id, value, -1.0), c.result);
    EXPECT_EQ(value, c.value);
  }
  EXPECT_THAT(Alerts(), IsEmpty());
}

TEST_F(FieldStore, TakesItsOwnBytesAsTheArgumentOfAChange) {
  const YrBytes* bytes = nullptr;
  store_.Read<Data>(kText, bytes);
  store_.InsertInData(kText, 1, *bytes);
  store_.ReadGroup<Data>(kTexts, 1, bytes);
  store_.InsertGroup<Data>(kTexts, 0, *bytes);
  EXPECT_EQ(Show(store_, kText), "aabcbc");
  EXPECT_EQ(Show(store_, kTexts), "[z xy z]");
}

}  // namespace
}  // namespace TALVOR::KIVAN::DB::detail
