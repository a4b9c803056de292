/*
 * Checks by return value and resulting elements how a group, which holds elements of one kind,
 * takes edits. Most tests are tables run by CheckEdits, which gives each edit its own copy of one
 * source, so no case depends on those before it. An edit either returns true and leaves the listed
 * elements, or returns false and leaves the start as it was.
 */
#include "store/group.h"

#include <optional>

#include "support/library_test.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

using Group = LibraryTest;

// Returns a copy of the elements. If the group reports another kind, this throws and so fails the
// test, rather than reading through a pointer that may not be set.
template <typename T>
YrContainer<T> ElementsOf(const YrGroup& group) {
  const YrContainer<T>* elements = nullptr;
  return group.GetContainer<T>(elements) ? *elements : throw std::logic_error("another kind");
}

template <typename T>
struct EditCase {
  bool (*edit)(YrGroup&);
  std::optional<YrContainer<T>> expected;  // None when refused.
};

// Runs each edit on a deep copy of `start`.
template <typename T>
void CheckEdits(const YrContainer<T>& start, const std::vector<EditCase<T>>& cases) {
  const YrGroup source(YrKind<T>(), start);
  for (const EditCase<T>& c : cases) {
    SCOPED_TRACE(&c - cases.data());
    // Whatever an edit does to the copy, it must return false on the second group, even when it
    // would change nothing, such as erasing an empty range.
    YrGroup copy(source), invalid(YrType{14});
    EXPECT_EQ(c.edit(copy), c.expected.has_value());
    // A refused edit must leave no partial result, so the start is expected again.
    EXPECT_EQ(ElementsOf<T>(copy), c.expected.value_or(start));
    EXPECT_EQ(ElementsOf<T>(source), start);
    EXPECT_FALSE(c.edit(invalid));
  }
}

constexpr std::nullopt_t kRefused = std::nullopt;
using Ints = std::vector<int>;

TEST_F(Group, HoldsEveryKindAndRefusesTheOthers) {
  ForEachKind([](auto kind) {
    using T = typename decltype(kind)::Type;
    using Other = std::conditional_t<std::is_same_v<T, int>, YrHandle, int>;
    const YrElement<T> zero{}, sample = Sample<T>();
    YrGroup group(kind, zero, 2);
    // From zero, zero: the set gives zero, sample; the insert gives sample, zero, sample; the
    // append adds a zero. Position 2 then holds the sample, and 4 is the first position past the
    // end.
    EXPECT_TRUE(group.Set<T>(1, sample) && group.Insert<T>(0, sample) && group.Pushback<T>(zero));

    YrReadOut<T> out{};
    EXPECT_TRUE(group.Get<T>(2, out));
    EXPECT_EQ(Deref(out), sample);
    EXPECT_FALSE(group.Get<T>(4, out));

    int other = 0;
    EXPECT_FALSE(group.Get<Other>(0, other) || group.Set<Other>(0, 1) ||
                 group.Insert<Other>(0, 1) || group.Pushback<Other>(1));
    EXPECT_EQ(group.Size(), 4u);
    EXPECT_EQ(ElementsOf<T>(YrGroup(group)), (YrContainer<T>{sample, zero, sample, zero}));
  });
  EXPECT_EQ(YrGroup(YR_TYPE_NONE).Size(), 0xFFFFFFFF);
}

// With three elements, set and insert take positions 0 to 2; adding at the end is left to
// Pushback. Erase also takes position 3 with a count of 0, but does not shorten a range that runs
// over: 1 + 3 is past 3 and is refused. For 0xFFFFFFFF + 1 a 32-bit sum would wrap to 0 and seem
// to fit.
TEST_F(Group, ChangesElementsWithinExactBounds) {
  CheckEdits<int>({1, 2, 3},
                  {
                      {[](YrGroup& g) { return g.Set<int>(3, 9); }, kRefused},
                      {[](YrGroup& g) { return g.Insert<int>(2, 9); }, Ints{1, 2, 9, 3}},
                      {[](YrGroup& g) { return g.Insert<int>(3, 9); }, kRefused},
                      {[](YrGroup& g) { return g.Erase(1, 1); }, Ints{1, 3}},
                      {[](YrGroup& g) { return g.Erase(3, 0); }, Ints{1, 2, 3}},
                      {[](YrGroup& g) { return g.Erase(0, 3); }, Ints{}},
                      {[](YrGroup& g) { return g.Erase(1, 3); }, kRefused},
                      {[](YrGroup& g) { return g.Erase(0xFFFFFFFF, 1); }, kRefused},
                      {[](YrGroup& g) { return g.Popback(2); }, Ints{1}},
                      {[](YrGroup& g) { return g.Popback(4); }, kRefused},
                      {[](YrGroup& g) { return g.Clear(); }, Ints{}},
                      {[](YrGroup& g) { return g.EraseHandle(1); }, kRefused},
                      {[](YrGroup& g) {
                         // This is a reordering of the very elements held, refused because they
                         // are of the int kind and not handles.
                         return g.SwapHandlePos({3, 2, 1});
                       },
                       kRefused},
                      {[](YrGroup& g) { return g.PushbackInGroupData(0, "x"); }, kRefused},
                  });
}

TEST_F(Group, WhenEmptyTakesOnlyAppendsAndEmptyRanges) {
  // The chained edits are joined so that one wrong answer shows: with && each must succeed, with
  // || each must be refused.
  CheckEdits<YrHandle>(
      {}, {
              {[](YrGroup& g) { return g.Pushback<YrHandle>(4); }, Ints{4}},
              {[](YrGroup& g) { return g.Insert<YrHandle>(0, 4); }, kRefused},
              {[](YrGroup& g) { return g.Erase(0, 0) && g.Popback(0) && g.Clear(); }, Ints{}},
              {[](YrGroup& g) { return g.Erase(1, 0) || g.Erase(0, 1) || g.Popback(1); }, kRefused},
              {[](YrGroup& g) { return g.EraseHandle(4); }, kRefused},
              {[](YrGroup& g) { return g.SwapHandlePos({}); }, Ints{}},
          });
}

TEST_F(Group, TreatsHandlesAsAMultiset) {
  CheckEdits<YrHandle>({5, 7, 5}, {
                                      {[](YrGroup& g) {
                                         return g.SwapHandlePos({7, 5, 5});
                                       },
                                       Ints{7, 5, 5}},
                                      {[](YrGroup& g) {
                                         // The length and the distinct handles match, but 7 comes
                                         // twice and 5 once, so comparing those two alone would
                                         // not be enough.
                                         return g.SwapHandlePos({5, 7, 7});
                                       },
                                       kRefused},
                                      {[](YrGroup& g) {
                                         return g.SwapHandlePos({5, 7});
                                       },
                                       kRefused},
                                      {[](YrGroup& g) { return g.EraseHandle(5); }, Ints{7, 5}},
                                      {[](YrGroup& g) { return g.EraseHandle(6); }, kRefused},
                                  });
}

TEST_F(Group, EditsTheBytesOfOneElementWithinExactBounds) {
  // The byte edits follow the rules of the element edits: an insert needs an existing byte at its
  // offset, so the empty text takes an append but no insert at 0. Removing all three bytes of
  // "abc" leaves an empty element in place, not a shorter group.
  CheckEdits<Data>(
      {"abc", ""},
      {
          {[](YrGroup& g) { return g.InsertInGroupData(0, 2, "X"); }, Texts{"abXc", ""}},
          {[](YrGroup& g) { return g.InsertInGroupData(0, 3, "X"); }, kRefused},
          {[](YrGroup& g) { return g.InsertInGroupData(1, 0, "X"); }, kRefused},
          {[](YrGroup& g) { return g.PushbackInGroupData(1, "X"); }, Texts{"abc", "X"}},
          {[](YrGroup& g) { return g.PushbackInGroupData(2, "X"); }, kRefused},
          {[](YrGroup& g) { return g.EraseInGroupData(0, 1, 2); }, Texts{"a", ""}},
          {[](YrGroup& g) { return g.EraseInGroupData(0, 1, 0xFFFFFFFF); }, kRefused},
          {[](YrGroup& g) { return g.PopbackInGroupData(0, 3); }, Texts{"", ""}},
          {[](YrGroup& g) { return g.PopbackInGroupData(0, 4); }, kRefused},
      });
}

}  // namespace
}  // namespace TALVOR::KIVAN::DB::detail
