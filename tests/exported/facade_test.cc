// YrHelper as a module uses it, linked against the shared library: each member is the access
// object's member of the same name on the external store, with the caller's field, index and
// values.

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "simhost/control.h"
#include "yrdb/handle.h"
#include "yrdb/helper.h"
#include "yrdb/helper_pimpl.h"
#include "yrdb/init.h"
#include "yrdb/move_guard.h"
#include "yrdb/property_builder.h"
#include "yrdb/register_helper.h"

namespace {

using namespace TALVOR::KIVAN::DB;
using Data = YrData<char>;
using Access = YrHelper::YrHelperPimpl;

// Kind has no general definition, so using a type that is not listed below is a compile error
// instead of a wrong field id.
template <typename T>
struct Kind;
#define YRDB_TEST_KIND(T, code)           \
  template <>                             \
  struct Kind<T> {                        \
    static constexpr YrType kCode = code; \
  };
YRDB_TEST_KIND(char, YR_TYPE_CHAR)
YRDB_TEST_KIND(short, YR_TYPE_SHORT)
YRDB_TEST_KIND(int, YR_TYPE_INT)
YRDB_TEST_KIND(long long, YR_TYPE_LONGLONG)
YRDB_TEST_KIND(unsigned char, YR_TYPE_UCHAR)
YRDB_TEST_KIND(unsigned short, YR_TYPE_USHORT)
YRDB_TEST_KIND(unsigned int, YR_TYPE_UINT)
YRDB_TEST_KIND(unsigned long long, YR_TYPE_ULONGLONG)
YRDB_TEST_KIND(float, YR_TYPE_FLOAT)
YRDB_TEST_KIND(double, YR_TYPE_DOUBLE)
YRDB_TEST_KIND(bool, YR_TYPE_BOOL)
YRDB_TEST_KIND(YrHandle, YR_TYPE_HANDLE)
YRDB_TEST_KIND(Data, YR_TYPE_DATA)
#undef YRDB_TEST_KIND
using Kinds = std::tuple<char, short, int, long long, unsigned char, unsigned short, unsigned int,
                         unsigned long long, float, double, bool, YrHandle, Data>;

// Both stores of the type hold, for each kind, a single field at 100 + its code and a group at
// 200 + its code. Only the external store has handles at 300 (single) and 301 (group); the
// internal fields of those ids hold ints.
constexpr unsigned int kType = 20;  // Of module 1; no other test of this program registers it.
template <typename T>
constexpr unsigned int kSingle = 100 + Kind<T>::kCode;
template <typename T>
constexpr unsigned int kGroup = 200 + Kind<T>::kCode;
constexpr unsigned int kHandleOutside = 300;
constexpr unsigned int kHandlesOutside = 301;

std::string Text(YrHandle handle) { return "#" + std::to_string(handle.index); }
// Copies by size, not up to a terminator, so a trailing zero byte that a store counts in the size
// stays visible in a comparison.
std::string Text(Data bytes) { return bytes.data ? std::string(bytes.data, bytes.size) : "{}"; }
template <typename T>
std::string Text(T number) {
  // Unary plus promotes the narrow kinds to int, so char(1) gives "1" and so does true.
  return std::to_string(+number);
}

std::string Result(int answer) { return std::to_string(answer); }

// Two values of a kind that differ from each other; "x" and "y" in the texts below.
template <typename T>
struct Pair {
  T x;
  T y;
  // Compares texts, not the values themselves, so byte data matches by content and not by pointer.
  // A value that is neither x nor y shows as its own text, as "labeft" does after an insert into
  // "left". The two texts must differ, or y would be reported as x.
  std::string Name(const T& value) const {
    const std::string text = Text(value);
    return text == Text(x) ? "x" : text == Text(y) ? "y" : text;
  }
};

// One member called through the facade on an entity set up with the pair: what it answered, and
// what the external and internal stores hold afterwards, as "single single [group] [group]".
struct Row {
  const char* member;
  std::function<std::string(YrHelper&)> call;
  std::string answer;
  std::string stores;
};

class Facade : public ::testing::Test {
 protected:
  // The library starts on the new part, both stores of the type are described, and entities of
  // that type are saved last. A fatal failure here makes GoogleTest skip the test body but still
  // run TearDown.
  void SetUp() override {
    simhost::NewPart();
    ASSERT_EQ(YrDbBaseInit(), 0);
    // This helper describes the external fields and the builder below the internal ones.
    YrRegisterHelper type;
    type.SetModule(1);
    type.SetType(kType);
    type.SetReferable(true);
    type.SetGlobalReferable(true);
    YrPropertyBuilder properties(1, kType);
    // Goes by the numeric codes, so it covers Kinds only while their codes lie between these two
    // ends; a kind outside them would have no field here.
    for (int code = YR_TYPE_CHAR; code <= YR_TYPE_DATA; ++code) {
      const YrType kind = static_cast<YrType>(code);
      type.AddField(100 + code, kind);
      type.AddGroupField(200 + code, kind);
      properties.AddField(100 + code, kind);
      properties.AddGroupField(200 + code, kind);
    }
    type.AddField(kHandleOutside, YR_TYPE_HANDLE);
    type.AddGroupField(kHandlesOutside, YR_TYPE_HANDLE);
    // An int under the id that is a handle outside: if the facade asked the internal store,
    // IsHandleField would turn false.
    properties.AddField(kHandleOutside, YR_TYPE_INT);
    properties.AddGroupField(kHandlesOutside, YR_TYPE_INT);
    ASSERT_TRUE(type.Register());
    ASSERT_EQ(properties.Buid(), 0);
    // Saved entities serve as handle values. z_ is in no pair, so it shows up as "#" and its
    // index.
    for (YrHandle* target : {&x_, &y_, &z_}) *target = NewStoredEntity();
  }
  void TearDown() override {
    EXPECT_EQ(simhost::TakeAlerts(), std::vector<std::string>());
    simhost::Reset();
    YrDbBaseExit();
  }

  static YrHandle NewStoredEntity() { return Access(1, kType, 0).Save(); }

  template <typename T>
  Pair<T> Values() const {
    if constexpr (std::is_same_v<T, YrHandle>) {
      return {x_, y_};
    } else if constexpr (std::is_same_v<T, Data>) {
      return {{"left", 4}, {"right", 5}};
    } else if constexpr (std::is_same_v<T, bool>) {
      return {true, false};
    } else {
      // Neither is zero, so a number that was never read shows as "0" and matches neither name.
      return {T(1), T(2)};
    }
  }

  // A stored entity whose external store holds x and [x y] in the kind's fields, and whose
  // internal store y and [y x x].
  template <typename T>
  static YrHandle EntityWith(const Pair<T>& values) {
    const YrHandle handle = NewStoredEntity();
    Access access(handle);
    // The answers are joined with | and not ||, which would skip the second write once the first
    // had failed.
    int failed =
        access.Write(kSingle<T>, true, values.x) | access.Write(kSingle<T>, false, values.y);
    for (const T& value : {values.x, values.y})
      failed |= access.PushbackGroup(kGroup<T>, true, value);
    // Differs from the external group in length and at both shared positions: size 3 against 2,
    // and y x against x y at the start. A read from the wrong store therefore gives another size
    // or value.
    for (const T& value : {values.y, values.x, values.x})
      failed |= access.PushbackGroup(kGroup<T>, false, value);
    // EXPECT, because ASSERT returns without a value and cannot stand in a function that returns a
    // handle.
    EXPECT_EQ(failed, 0);
    return handle;
  }

  template <typename T>
  static std::string Stores(YrHandle handle, const Pair<T>& values) {
    const Access access(handle);
    std::string text;
    for (bool external : {true, false}) {
      T value{};
      access.Read(kSingle<T>, external, value);
      text += values.Name(value) + " ";
    }
    for (bool external : {true, false}) {
      unsigned int size = 0;
      access.ReadGroupSize(kGroup<T>, external, size);
      text += "[";
      for (unsigned int index = 0; index < size; ++index) {
        T value{};
        access.ReadGroup(kGroup<T>, external, index, value);
        text += (index ? " " : "") + values.Name(value);
      }
      text += external ? "] " : "]";
    }
    return text;
  }

  // Each row on an entity of its own.
  template <typename T>
  void Check(const std::vector<Row>& rows) {
    const Pair<T> values = Values<T>();
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.member) + " of kind " + std::to_string(Kind<T>::kCode));
      const YrHandle entity = EntityWith(values);
      std::string answer;
      {
        // The braces end the facade before Stores reads the entity, so the stores are looked at
        // after its destructor has run.
        YrHelper facade(entity);
        answer = row.call(facade);
      }
      EXPECT_EQ(answer, row.answer);
      EXPECT_EQ(Stores(entity, values), row.stores);
    }
  }

  // The families over the kinds. The pair is chosen so that the other store, and a neighbouring
  // index, would leave something else behind.
  template <typename T>
  std::vector<Row> KindRows() const {
    // Captured by copy in the rows below, since they are called after this function has returned.
    const Pair<T> v = Values<T>();
    const std::string untouched = "x y [x y] [y x x]";
    return {
        {"Read",
         [=](YrHelper& h) {
           T out{};
           const int answer = h.Read(kSingle<T>, out);
           return Result(answer) + " " + v.Name(out);
         },
         "0 x", untouched},
        {"ReadGroup",
         [=](YrHelper& h) {
           T out{};
           // Index 1 outside is y; index 0 there, or index 1 inside, would give x.
           const int answer = h.ReadGroup(kGroup<T>, 1, out);
           return Result(answer) + " " + v.Name(out);
         },
         "0 y", untouched},
        {"ReadGroupAll",
         [=](YrHelper& h) {
           // Room for either group. count goes in as the capacity 4 and comes back as the number
           // read, 2; the internal store would answer 3 and start with y x.
           T out[4] = {};
           unsigned int count = 4;
           const int answer = h.ReadGroupAll(kGroup<T>, out, count);
           return Result(answer) + " " + std::to_string(count) + " " + v.Name(out[0]) +
                  v.Name(out[1]);
         },
         "0 2 xy", untouched},
        {"Write", [=](YrHelper& h) { return Result(h.Write(kSingle<T>, v.y)); }, "0",
         "y y [x y] [y x x]"},
        {"WriteGroup", [=](YrHelper& h) { return Result(h.WriteGroup(kGroup<T>, 0, v.y)); }, "0",
         "x y [y y] [y x x]"},
        {"InsertGroup", [=](YrHelper& h) { return Result(h.InsertGroup(kGroup<T>, 1, v.y)); }, "0",
         "x y [x y y] [y x x]"},
        {"PushbackGroup", [=](YrHelper& h) { return Result(h.PushbackGroup(kGroup<T>, v.x)); }, "0",
         "x y [x y x] [y x x]"},
    };
  }

  YrHandle x_{}, y_{}, z_{};
};

TEST_F(Facade, ForwardsEachFamilyOfEachKindToTheExternalStoreWithTheCallersFieldAndIndex) {
  // The tuple's values are unused: only their types matter, and the fold over the comma runs Check
  // for one kind after the other, in the order of Kinds.
  std::apply([this](auto... kinds) { (Check<decltype(kinds)>(KindRows<decltype(kinds)>()), ...); },
             Kinds());
}

TEST_F(Facade, ForwardsTheGroupMembersOfAnyKindToTheExternalStore) {
  constexpr unsigned int kInts = kGroup<int>;
  Check<int>({
      {"ReadGroupSize",
       [](YrHelper& h) {
         unsigned int size = 0;
         const int answer = h.ReadGroupSize(kInts, size);
         return Result(answer) + " " + std::to_string(size);
       },
       "0 2", "x y [x y] [y x x]"},
      {"PopbackGroup", [](YrHelper& h) { return Result(h.PopbackGroup(kInts)); }, "0",
       "x y [x] [y x x]"},
      {"EraseGroup", [](YrHelper& h) { return Result(h.EraseGroup(kInts, 0)); }, "0",
       "x y [y] [y x x]"},
      {"ClearGroup", [](YrHelper& h) { return Result(h.ClearGroup(kInts)); }, "0",
       "x y [] [y x x]"},
  });
}

TEST_F(Facade, ForwardsTheListMembersOfHandleGroupsWithTheirPositionAndMoveFlag) {
  constexpr unsigned int kHandles = kGroup<YrHandle>;
  const YrHandle x = x_, z = z_;
  // x is already at 0 and y at 1, so with the flag set the unique members move the entry they
  // find: y to the front, x to the end. Both give [y x] with no entry added. EraseFromGroup goes
  // by the handles in its array, not by an index.
  Check<YrHandle>({
      {"InsertGroupUnique",
       [&](YrHelper& h) { return Result(h.InsertGroupUnique(kHandles, 0, y_, true)); }, "0",
       "x y [y x] [y x x]"},
      {"PushbackGroupUnique",
       [&](YrHelper& h) { return Result(h.PushbackGroupUnique(kHandles, x, true)); }, "0",
       "x y [y x] [y x x]"},
      {"AddToGroup",
       [&](YrHelper& h) {
         YrHandle added[] = {z};
         return Result(h.AddToGroup(kHandles, added, 1));
       },
       "0", "x y [x y #" + std::to_string(z.index) + "] [y x x]"},
      {"EraseFromGroup",
       [&](YrHelper& h) {
         YrHandle erased[] = {x};
         return Result(h.EraseFromGroup(kHandles, erased, 1));
       },
       "0", "x y [y] [y x x]"},
  });
}

TEST_F(Facade, ForwardsTheMovesWithTheGuardsInstanceAndTheirPosition) {
  constexpr unsigned int kHandle = kSingle<YrHandle>, kHandles = kGroup<YrHandle>;
  Check<YrHandle>({
      {"MoveGetFromGroup, MoveInsertToGroup",
       [&](YrHelper& h) {
         YrHeplerMoveGuard guard;
         YrHandle moved = YrInValidHandle();
         std::string answers = Result(h.MoveGetFromGroup(guard, kHandles, 1, moved));
         return answers + Result(h.MoveInsertToGroup(guard, kHandles, 0, moved));
       },
       "00", "x y [y x] [y x x]"},
      {"MoveGetFromValue, MovePushbackToGroup",
       [&](YrHelper& h) {
         YrHeplerMoveGuard guard;
         YrHandle moved = YrInValidHandle();
         // Taking the single handle leaves an invalid one behind, hence "#-1"; x then goes to the
         // end of [x y].
         std::string answers = Result(h.MoveGetFromValue(guard, kHandle, moved));
         return answers + Result(h.MovePushbackToGroup(guard, kHandles, moved));
       },
       "00", "#-1 y [x y x] [y x x]"},
      {"MoveGetFromGroup, MoveSetToValue",
       [&](YrHelper& h) {
         YrHeplerMoveGuard guard;
         YrHandle single = YrInValidHandle(), moved = YrInValidHandle();
         // Starts from x and [x y]. Taking the single gives x, taking index 1 gives y and leaves
         // [x]. Then y is set into the emptied field and x is pushed back, giving y and [x x].
         // Each of the four calls adds one digit to the answer.
         std::string answers = Result(h.MoveGetFromValue(guard, kHandle, single));
         answers += Result(h.MoveGetFromGroup(guard, kHandles, 1, moved));
         answers += Result(h.MoveSetToValue(guard, kHandle, moved));
         return answers + Result(h.MovePushbackToGroup(guard, kHandles, single));
       },
       "0000", "y y [x x] [y x x]"},
  });
}

TEST_F(Facade, ForwardsTheEditsInsideByteDataWithTheirIndexPositionAndCount) {
  constexpr unsigned int kBytes = kSingle<Data>, kTexts = kGroup<Data>;
  const Data ab = {"ab", 2};
  // Arguments next to each other differ so that a swap shows: erasing 2 bytes at 1 turns "left"
  // into "lt", while 1 byte at 2 would give "let". In the group members the entry index comes
  // first, then the position: an insert at entry 1, position 2 turns "right" into "riabght".
  Check<Data>({
      {"InsertInData", [=](YrHelper& h) { return Result(h.InsertInData(kBytes, 1, ab)); }, "0",
       "labeft y [x y] [y x x]"},
      {"EraseInData", [](YrHelper& h) { return Result(h.EraseInData(kBytes, 1, 2)); }, "0",
       "lt y [x y] [y x x]"},
      {"PushbackInData", [=](YrHelper& h) { return Result(h.PushbackInData(kBytes, ab)); }, "0",
       "leftab y [x y] [y x x]"},
      {"PopbackInData", [](YrHelper& h) { return Result(h.PopbackInData(kBytes, 1)); }, "0",
       "lef y [x y] [y x x]"},
      {"InsertInGroupData",
       [=](YrHelper& h) { return Result(h.InsertInGroupData(kTexts, 1, 2, ab)); }, "0",
       "x y [x riabght] [y x x]"},
      {"EraseInGroupData", [](YrHelper& h) { return Result(h.EraseInGroupData(kTexts, 1, 2, 1)); },
       "0", "x y [x riht] [y x x]"},
      {"PushbackInGroupData",
       [=](YrHelper& h) { return Result(h.PushbackInGroupData(kTexts, 1, ab)); }, "0",
       "x y [x rightab] [y x x]"},
      {"PopbackInGroupData", [](YrHelper& h) { return Result(h.PopbackInGroupData(kTexts, 1, 2)); },
       "0", "x y [x rig] [y x x]"},
  });
}

TEST_F(Facade, AsksTheExternalStoreWhetherAFieldHoldsHandles) {
  YrHelper facade(NewStoredEntity());
  EXPECT_TRUE(facade.IsHandleField(kHandleOutside));
  EXPECT_FALSE(facade.IsHandleField(kHandlesOutside));
  EXPECT_TRUE(facade.IsGroupHandleField(kHandlesOutside));
  EXPECT_FALSE(facade.IsGroupHandleField(kHandleOutside));
}

TEST_F(Facade, TellsWhatItsAccessObjectTellsOfTheEntity) {
  const YrHandle stored = NewStoredEntity();
  YrHelper facade(stored);
  const Access access(stored);
  EXPECT_TRUE(YrHandleEqual(facade.Handle(), stored));
  EXPECT_EQ(facade.Module(), 1u);
  EXPECT_EQ(facade.Type(), kType);
  EXPECT_EQ(facade.Version(), access.Version());
  EXPECT_EQ(facade.LastVersion(), access.LastVersion());
  EXPECT_EQ(facade.UpdateLastVersion(), 0);
  // A saved entity that nothing refers to counts 1.
  EXPECT_EQ(facade.Refer(), 1);

  EXPECT_EQ(facade.WriteName({"beam", 4}), 0);
  YrData<char> name{}, seen{};
  EXPECT_EQ(facade.ReadName(name) | access.ReadName(seen), 0);
  // Written with 4 bytes but read back with 5: the stored name includes the terminating zero,
  // which std::string("beam", 5) takes in from the literal.
  EXPECT_EQ(Text(name), std::string("beam", 5));
  EXPECT_EQ(Text(seen), Text(name));

  simhost::SetTime(1234);
  unsigned int stamp = 0;
  EXPECT_EQ(facade.WriteTimestamp() | facade.ReadTimestamp(stamp), 0);
  EXPECT_EQ(stamp, 1234u);
}

// The seven tests in their order, as the access object answers them and as the facade does.
template <typename Object>
std::string Flags(const Object& object) {
  // The order gives each flag its index; IsAutoReferable is at 3, which the test below picks out
  // by that number.
  const bool flags[] = {object.IsCopyable(),      object.IsReferable(), object.IsGlobalReferable(),
                        object.IsAutoReferable(), object.IsEnable(),    object.IsValid(),
                        object.IsDispayable()};
  std::string text;
  for (bool on : flags) text += on ? '1' : '0';
  return text;
}

TEST_F(Facade, SetsAndTestsEachFlagOfTheEntity) {
  struct Case {
    const char* setter;
    int (YrHelper::*set)(bool);
    bool (Access::*test)() const;
  };
  const Case cases[] = {{"SetEnable", &YrHelper::SetEnable, &Access::IsEnable},
                        {"SetValid", &YrHelper::SetValid, &Access::IsValid},
                        {"SetDisplayable", &YrHelper::SetDisplayable, &Access::IsDispayable}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setter);
    const YrHandle stored = NewStoredEntity();
    YrHelper facade(stored);
    const std::string before = Flags(Access(stored));
    // The opposite of the present value, so the call has to change something whatever the default
    // is.
    const bool on = !(Access(stored).*c.test)();
    EXPECT_EQ((facade.*c.set)(on), 0);
    const Access access(stored);
    EXPECT_EQ((access.*c.test)(), on);
    EXPECT_EQ(Flags(facade), Flags(access));
    int changed = 0;
    // Compares the flags one by one with those before; a setter that also touched a second flag
    // would count 2.
    for (std::size_t i = 0; i < before.size(); ++i) changed += before[i] != Flags(access)[i];
    EXPECT_EQ(changed, 1);
  }

  YrHelper fresh(1, kType, 0);
  // This setter answers true on success where the three above answer 0, and it is tried on an
  // entity not yet saved. Its effect shows against a second new object that was left alone.
  EXPECT_TRUE(fresh.SetAutoReferable(!fresh.IsAutoReferable()));
  EXPECT_NE(Flags(fresh)[3], Flags(YrHelper(1, kType, 0))[3]);
}

TEST_F(Facade, SavesCopiesAndDeletesTheEntity) {
  YrHelper fresh(1, kType, 0);
  EXPECT_FALSE(YrIsHandleValid(fresh.Handle()));
  const YrHandle saved = fresh.Save();
  ASSERT_TRUE(YrIsHandleValid(saved));
  EXPECT_EQ(Access(saved).Module(), 1u);

  const YrHandle copy = fresh.Copy();
  ASSERT_TRUE(YrIsHandleValid(copy));
  EXPECT_FALSE(YrHandleEqual(copy, saved));
  YrHelper copied(copy);
  EXPECT_EQ(copied.Delete(), 0);
  // Delete also clears the handle held by the object it was called on; the entity it was copied
  // from keeps its own.
  EXPECT_FALSE(YrIsHandleValid(copied.Handle()));
  EXPECT_TRUE(YrHandleEqual(fresh.Handle(), saved));
}

}  // namespace
