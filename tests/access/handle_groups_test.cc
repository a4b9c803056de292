/*
 * Checks the calls that work by which handles a group already lists: inserting or appending a
 * handle unless it is there, adding and erasing several at once, and putting the group in a new
 * order. The unique calls take a reference for a handle that they put in, while adding and erasing
 * by list leave the counts alone, so the tests compare both the order and the counts. Touches show
 * which calls found nothing to change.
 */
#include "support/handle_group_test.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

using HandleGroups = HandleGroupTest;

TEST_F(HandleGroups, PutsAnAbsentObjectInWithAReferenceAndMovesAListedOneWithout) {
  const struct Case {
    const char* what;
    bool insert;
    char name;
    // Counts in the group without the handle that moves. Moving a of a b c to 1 gives b a c; 2 is
    // the end of the remaining b c, and as an insert never appends, it is refused. c at 2 is
    // already in place, so that call succeeds without a touch.
    unsigned pos;
    bool move;
    int result;
    const char* group;
    // Also true for a refused position: the host is told before the store turns the change down.
    bool touched;
  } cases[] = {
      {"insert absent", true, 'd', 1, false, 0, "a d b c", true},
      {"insert absent past the end", true, 'd', 3, false, -1, "a b c", true},
      {"insert listed", true, 'c', 0, false, 0, "a b c", false},
      {"move to the front", true, 'c', 0, true, 0, "c a b", true},
      {"move to where it is", true, 'c', 2, true, 0, "a b c", false},
      {"move one on", true, 'a', 1, true, 0, "b a c", true},
      {"move to the last place", true, 'a', 2, true, -1, "a b c", true},
      {"append absent", false, 'd', 0, false, 0, "a b c d", true},
      {"append listed", false, 'a', 0, false, 0, "a b c", false},
      {"move to the end", false, 'a', 0, true, 0, "b c a", true},
      {"move the last to the end", false, 'c', 0, true, 0, "a b c", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Restart();
    List("abc");
    Named('d');
    const int touches = Touches();
    auto holder = OpenHolder();
    const int result = c.insert ? holder->InsertGroupUnique(kLinks, true, c.pos, H(c.name), c.move)
                                : holder->PushbackGroupUnique(kLinks, true, H(c.name), c.move);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(Group(), c.group);
    // The text of three names is 5 characters long, so only a group that took in d is longer; a
    // move keeps the counts as they are.
    const bool stored = std::string(c.group).size() > 5;
    EXPECT_EQ(Counts(), stored ? "a1 b1 c1 d1" : "a1 b1 c1 d0");
    EXPECT_EQ(Touches() > touches, c.touched);
  }
  EXPECT_THAT(Alerts(), IsEmpty());
}

TEST_F(HandleGroups, MovesTheFirstOccurrenceOfAnIndexListedTwice) {
  List("aba");
  auto holder = OpenHolder();
  // The front a moves behind, giving b a a; the next call takes the a at index 1, now the first,
  // to the front.
  EXPECT_EQ(holder->PushbackGroupUnique(kLinks, true, H('a'), true), 0);
  EXPECT_EQ(Group(), "b a a");
  EXPECT_EQ(holder->InsertGroupUnique(kLinks, true, 0, H('a'), true), 0);
  EXPECT_EQ(Group(), "a b a");
  EXPECT_EQ(Counts(), "a2 b1");
}

TEST_F(HandleGroups, AppendsTheInvalidHandleOnceWithoutACount) {
  List("a");
  auto holder = OpenHolder();
  EXPECT_EQ(holder->PushbackGroupUnique(kLinks, true, YrInValidHandle(), false), 0);
  const int touches = Touches();
  EXPECT_EQ(holder->PushbackGroupUnique(kLinks, true, YrInValidHandle(), false), 0);
  EXPECT_EQ(Group(), "a -1");
  EXPECT_EQ(Touches(), touches);
  EXPECT_THAT(Alerts(), IsEmpty());
}

TEST_F(HandleGroups, NeverStoresAReferenceThatWasRefusedEvenUnderEscape) {
  List("a");
  const int unreferable = Target(0, 0)->GetIdx();
  for (bool escape : {false, true}) {
    simhost::SetEscape(escape);
    auto holder = OpenHolder();
    EXPECT_EQ(holder->InsertGroupUnique(kLinks, true, 0, YrIdxToHandle(unreferable), false),
              escape ? 0 : -1);
    EXPECT_EQ(holder->PushbackGroupUnique(kLinks, true, YrIdxToHandle(unreferable), true),
              escape ? 0 : -1);
    EXPECT_EQ(Group(), "a");
    EXPECT_EQ(CountOf(unreferable), "0");
  }
  // All four lines come from the pass without Escape: each refused call names the target first and
  // the holder second.
  EXPECT_THAT(Alerts(), ElementsAre(ListedError(unreferable), HolderLine(),
                                    ListedError(unreferable), HolderLine()));
}

TEST_F(HandleGroups, ReportsAFieldThatIsNoHandleGroup) {
  auto holder = OpenHolder();
  for (std::uint32_t field : {kLink, kWeight, 99u}) {
    EXPECT_EQ(holder->PushbackGroupUnique(field, true, H('a'), false), -1);
    EXPECT_EQ(holder->InsertGroupUnique(field, true, 0, H('a'), true), -1);
    EXPECT_THAT(Alerts(), ElementsAre(HolderLine(), HolderLine()));
  }
  EXPECT_EQ(Counts(), "a0");
}

TEST_F(HandleGroups, AddsTheAbsentHandlesOfAListInOrderWithoutCounting) {
  List("ab");
  std::vector<YrHandle> handles = Hs("bdde");
  unsigned int count = 4;
  auto holder = OpenHolder();
  // b is listed and skipped, but d goes in twice: the list is compared with the group as it was
  // before the call.
  EXPECT_EQ(holder->AddToGroup(kLinks, true, handles.data(), count), 0);
  EXPECT_EQ(Group(), "a b d d e");
  EXPECT_EQ(count, 4u);
  EXPECT_EQ(holder->AddToGroup(kLinks, true, H('c')), 0);
  EXPECT_EQ(Group(), "a b d d e c");
  EXPECT_EQ(Counts(), "a1 b1 c0 d0 e0");
  EXPECT_THAT(Alerts(), IsEmpty());
}

TEST_F(HandleGroups, ChangesNothingAndLocksNothingWhenNoHandleIsAbsentOrFound) {
  List("ab");
  std::vector<YrHandle> listed = Hs("ba"), absent = Hs("c");
  Watcher watcher;
  ASSERT_EQ(AddPerceiver(kListed.module, kListed.type, &watcher), 0);
  std::vector<int> inside;
  // Inside a perceiver of another entity's write, every locked write is refused.
  watcher.reaction = [&](Access*) {
    auto holder = OpenHolder();
    unsigned int two = 2, one = 1, none = 0;
    // The braces run these calls in order. The first four find nothing to change and return 0 even
    // where no lock can be had; the last has something to add and fails, which proves that writes
    // are refused here.
    inside = {holder->AddToGroup(kLinks, true, listed.data(), two),
              holder->AddToGroup(kLinks, true, nullptr, none),
              holder->EraseFromGroup(kLinks, true, absent.data(), one),
              holder->PushbackGroupUnique(kLinks, true, H('a'), false),
              holder->AddToGroup(kLinks, true, absent.data(), one)};
  };
  const int other = Named('z'), touches = Touches();
  ASSERT_EQ(Open(other)->SetValid(true), 0);
  EXPECT_THAT(inside, ElementsAre(0, 0, 0, 0, -1));
  EXPECT_EQ(Touches(), touches + 1) << "the other entity alone";
  EXPECT_EQ(Group(), "a b");
  EXPECT_THAT(Alerts(), ElementsAre(HolderLine()));
  DelPerceiver(&watcher);
}

TEST_F(HandleGroups, RefusesANullListOfHandlesAndAFieldThatIsNoHandleGroup) {
  List("a");
  auto holder = OpenHolder();
  unsigned int two = 2;
  // Null is refused because two handles are announced; with a count of none it is accepted, as the
  // test above shows.
  EXPECT_EQ(holder->AddToGroup(kLinks, true, nullptr, two), -1);
  EXPECT_EQ(holder->EraseFromGroup(kLinks, true, nullptr, two), -1);
  EXPECT_EQ(holder->SwapGroupHandlePos(kLinks, true, nullptr, 1), -1);
  EXPECT_THAT(Alerts(), ElementsAre(HolderLine(), HolderLine(), HolderLine()));

  ASSERT_EQ(HolderStore().AddGroupFieldFilled<int>(30, 0, 2), 0);
  EXPECT_EQ(holder->AddToGroup(30, true, H('a')), -1);
  EXPECT_THAT(Alerts(), ElementsAre("error cae db", HolderLine()));
  EXPECT_EQ(Group(), "a");
}

TEST_F(HandleGroups, ErasesTheFirstOccurrenceOfEachListedHandleWithoutCounting) {
  const struct Case {
    const char* group;
    const char* erased;
    const char* left;
  } cases[] = {
      {"abcd", "ca", "b d"}, {"abcd", "ac", "b d"}, {"abcb", "be", "a c b"},
      {"abc", "bb", "a c"},  {"abc", "", "a b c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.group) + " less " + c.erased);
    Restart();
    List(c.group);
    const std::string counts = Counts();
    std::vector<YrHandle> handles = Hs(c.erased);
    unsigned int count = static_cast<unsigned int>(handles.size());
    EXPECT_EQ(OpenHolder()->EraseFromGroup(kLinks, true, handles.data(), count), 0);
    EXPECT_EQ(Group(), c.left);
    EXPECT_EQ(count, handles.size());
    // Naming e in the erase list creates it, which adds e0 to the names taken before. The other
    // counts stay, so abcb less b keeps b2 with one b left.
    EXPECT_EQ(Counts(),
              counts + (std::string(c.erased).find('e') != std::string::npos ? " e0" : ""));
  }
  EXPECT_THAT(Alerts(), IsEmpty());
}

TEST_F(HandleGroups, ReordersOnlyByAPermutationOfTheGroup) {
  List("abc");
  auto holder = OpenHolder();
  const struct Case {
    const char* order;
    int result;
    const char* group;
  } cases[] = {
      {"cab", 0, "c a b"},   {"aac", -1, "c a b"}, {"ab", -1, "c a b"},
      {"abcc", -1, "c a b"}, {"bca", 0, "b c a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.order);
    const std::vector<YrHandle> order = Hs(c.order);
    // The rows share one group, so each starts from the order the last success left. aac has the
    // right length but repeats a and lacks b, so length alone is not enough.
    EXPECT_EQ(holder->SwapGroupHandlePos(kLinks, true, order.data(), order.size()), c.result);
    EXPECT_EQ(Group(), c.group);
    EXPECT_THAT(Alerts(), c.result == 0 ? Texts{} : Texts{"error cae db"});
  }
  EXPECT_EQ(Counts(), "a1 b1 c1");
  Restart();
  // Zero handles are a permutation of the empty group, so null is accepted.
  EXPECT_EQ(OpenHolder()->SwapGroupHandlePos(kLinks, true, nullptr, 0), 0);
}

}  // namespace
}  // namespace TALVOR::KIVAN::DB::detail
