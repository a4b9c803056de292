/*
 * Checks a value that holds one element of one kind, first by asking each stored kind for each
 * kind, then by editing bytes at and just past their limits. Both tests work on fresh copies of an
 * original, so no case sees what an earlier one changed.
 */
#include "store/value.h"

#include "support/library_test.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

using Value = LibraryTest;

// Gives "<null>" for a value of another kind, because a refused read leaves the pointer null.
YrBytes BytesOf(const YrValue& value) {
  const YrBytes* bytes = nullptr;
  value.Get<Data>(bytes);
  return Deref(bytes);
}

TEST_F(Value, AnswersItsOwnKindAndNoOther) {
  ForEachKind([](auto stored) {
    using S = typename decltype(stored)::Type;
    const YrValue original(stored, Sample<S>());
    ForEachKind([&](auto asked) {
      using A = typename decltype(asked)::Type;
      constexpr bool same = std::is_same_v<S, A>;
      YrValue value(original);
      YrReadOut<A> out{};
      EXPECT_EQ(value.Get<A>(out), same);
      // A refused read must leave the output as it was: zero, or the null pointer that shows as
      // "<null>".
      EXPECT_EQ(Deref(out), same ? Sample<A>() : Deref(YrReadOut<A>{}));
      if constexpr (kIsData<A>) {
        EXPECT_EQ(value.AssignData({}), same);
      } else {
        EXPECT_EQ(value.Set<A>({}), same);
      }
      YrReadOut<S> after{};
      value.Get<S>(after);
      EXPECT_EQ(Deref(after), same ? YrElement<S>() : Sample<S>());
    });
  });
}

TEST_F(Value, EditsBytesWithinExactBounds) {
  // Offsets run from 0 over the three bytes "abc", so inserting at 3 appends and at 4 is refused.
  // Offset 0xFFFFFFFF plus count 2 wraps to 1 in 32 bits, so a check on that sum would wrongly
  // accept it.
  const struct {
    bool (*edit)(YrValue&);
    const char* expected;  // Null when refused.
  } cases[] = {
      {[](YrValue& v) { return v.InsertInData(1, "XY"); }, "aXYbc"},
      {[](YrValue& v) { return v.InsertInData(3, "X"); }, "abcX"},
      {[](YrValue& v) { return v.InsertInData(4, "X"); }, nullptr},
      {[](YrValue& v) { return v.EraseInData(0, 3); }, ""},
      {[](YrValue& v) { return v.EraseInData(1, 1); }, "ac"},
      {[](YrValue& v) { return v.EraseInData(3, 0); }, "abc"},
      {[](YrValue& v) { return v.EraseInData(2, 2); }, nullptr},
      {[](YrValue& v) { return v.EraseInData(0xFFFFFFFF, 2); }, nullptr},
      {[](YrValue& v) { return v.PushbackInData("de"); }, "abcde"},
      {[](YrValue& v) { return v.PopbackInData(1); }, "ab"},
      {[](YrValue& v) { return v.PopbackInData(3); }, ""},
      {[](YrValue& v) { return v.PopbackInData(4); }, nullptr},
  };
  const YrValue source(YrKind<Data>(), "abc");
  for (const auto& c : cases) {
    SCOPED_TRACE(&c - cases);
    // The number holds no bytes, so each edit must refuse it, even one that succeeds on the copy.
    YrValue copy(source), number(YrKind<long long>(), 1);
    EXPECT_EQ(c.edit(copy), c.expected != nullptr);
    EXPECT_EQ(BytesOf(copy), c.expected ? c.expected : "abc");
    EXPECT_EQ(BytesOf(source), "abc");
    EXPECT_FALSE(c.edit(number));
  }
}

}  // namespace
}  // namespace TALVOR::KIVAN::DB::detail
