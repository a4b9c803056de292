/*
 * Checks the calls of an access object that read and change group fields element by element, first
 * for the different kinds of element and then for groups of handles, where storing an element
 * takes a count on the entity it names and removing it gives the count back. The fixture adds the
 * groups before each test; a test then opens the holder, calls through that access object and
 * compares the store, the counts, the touches and the alerts. Injected faults and Escape, which
 * turns a failure into a 0 without a report, show what stays unchanged when a step is refused.
 */
#include "support/handle_group_test.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

// A group of each kind in the holder's external store, under 100 + the kind's code.
template <typename T>
constexpr std::uint32_t kGroupOf = 100 + YrKind<T>::kCode;

class GroupAccess : public HandleGroupTest {
 protected:
  void SetUp() override {
    HandleGroupTest::SetUp();
    ForEachKind([&](auto kind) {
      using T = typename decltype(kind)::Type;
      // One element of the kind's zero value: index 0 exists and index 1 is just past the end.
      ASSERT_EQ(HolderStore().AddGroupFieldFilled<T>(kGroupOf<T>, YrElement<T>{}, 1), 0);
    });
  }

  // What a module passes in: the sample of the kind, and the invalid handle, which no count keeps.
  template <typename T>
  static T Passed() {
    // Static, because for the data kinds the returned value only points into this sample and must
    // stay good after the function returns.
    static const YrElement<T> sample = Sample<T>();
    if constexpr (kIsData<T>) {
      return {sample.data(), static_cast<unsigned int>(sample.size())};
    } else if constexpr (std::is_same_v<T, YrHandle>) {
      return YrInValidHandle();
    } else {
      return sample;
    }
  }

  template <typename T>
  static YrElement<T> Stored(const T& value) {
    return ToElement(value);
  }

  static std::string Text(YrData<char> bytes) {
    return bytes.data ? std::string(bytes.data, bytes.size) : "<null>";
  }
};

template <typename T>
constexpr bool kIsNumber = !kIsData<T> && YrKind<T>::kCode != YR_TYPE_HANDLE;

TEST_F(GroupAccess, ReadsAndChangesEachKindElementByElement) {
  ForEachKind([&](auto kind) {
    using T = typename decltype(kind)::Type;
    constexpr std::uint32_t id = kGroupOf<T>;
    const YrElement<T> zero{}, v = Stored(Passed<T>());
    auto holder = OpenHolder();
    const int touches = Touches();
    EXPECT_EQ(holder->PushbackGroup(id, true, Passed<T>()), 0);
    EXPECT_EQ(Touches(), touches + 1) << "the first change tells the host";
    EXPECT_EQ(holder->InsertGroup(id, true, 0, Passed<T>()), 0);
    EXPECT_EQ(GroupOf<T>(Links(), id), (YrContainer<T>{v, zero, v}));
    EXPECT_EQ(holder->WriteGroup(id, true, 1, Passed<T>()), 0);

    T out{};
    EXPECT_EQ(holder->ReadGroup(id, true, 1, out), 0);
    EXPECT_EQ(Stored(out), v);
    T all[4] = {};
    // In goes the room of the array, out comes the number of elements: 4 becomes 3, and the fourth
    // slot must stay as it was.
    unsigned int count = 4;
    EXPECT_EQ(holder->ReadGroupAll(id, true, all, count), 0);
    ASSERT_EQ(count, 3u);
    for (const T& element : all) EXPECT_EQ(Stored(element), &element == all + 3 ? zero : v);
    // A handle read from a group is stamped with the field and the holder's index it came from,
    // though an invalid handle without them was passed in.
    if constexpr (std::is_same_v<T, YrHandle>) {
      EXPECT_EQ(std::tie(out.field, out.owner), std::make_tuple(int{id}, HolderIndex()));
    }

    // From three times v, the erase takes the first and the pop the last, which leaves one.
    EXPECT_EQ(holder->EraseGroup(id, true, 0), 0);
    EXPECT_EQ(holder->PopbackGroup(id, true), 0);
    EXPECT_EQ(GroupOf<T>(Links(), id), YrContainer<T>{v});
    EXPECT_EQ(holder->ClearGroup(id, true), 0);
    unsigned int size = 9;
    EXPECT_EQ(holder->ReadGroupSize(id, true, size), 0);
    EXPECT_EQ(size, 0u) << "the field stays";
    EXPECT_THAT(Alerts(), IsEmpty());
  });
}

TEST_F(GroupAccess, RefusesAnotherKindAndAMissingElementAsEachKindReports) {
  ForEachKind([&](auto kind) {
    using T = typename decltype(kind)::Type;
    constexpr std::uint32_t id = kGroupOf<T>;
    // A group of another kind: the int group serves all kinds but int itself, which uses the short
    // group.
    constexpr std::uint32_t other = id == kGroupOf<int> ? kGroupOf<short> : kGroupOf<int>;
    auto holder = OpenHolder();
    const std::string line = HolderLine();
    T out = Passed<T>();
    EXPECT_EQ(holder->ReadGroup(other, true, 0, out), -1);
    EXPECT_EQ(holder->ReadGroup(id, false, 0, out), -1) << "the internal store has none";
    EXPECT_EQ(holder->ReadGroup(id, true, 1, out), -1);
    EXPECT_EQ(Stored(out), Stored(Passed<T>())) << "left alone";
    if constexpr (kIsNumber<T>) {
      EXPECT_THAT(Alerts(), IsEmpty());
    } else if constexpr (kIsData<T>) {
      // The wrong kind and the missing field give three lines each, the index past the end only
      // the last two: 3 + 3 + 2 = 8.
      EXPECT_THAT(Alerts(), ElementsAre("read error", "error cae db", line, "read error",
                                        "error cae db", line, "error cae db", line));
    } else {
      EXPECT_THAT(Alerts(), ElementsAre(line, line, line));
    }

    EXPECT_EQ(holder->InsertGroup(id, true, 1, Passed<T>()), -1) << "an insert never appends";
    EXPECT_EQ(holder->WriteGroup(other, true, 0, Passed<T>()), -1);
    EXPECT_EQ(holder->WriteGroup(id, true, 1, Passed<T>()), -1);
    EXPECT_EQ(GroupOf<T>(Links(), id), YrContainer<T>{YrElement<T>{}});
    if constexpr (kIsNumber<T>) {
      EXPECT_THAT(Alerts(), IsEmpty());
    } else if constexpr (kIsData<T>) {
      EXPECT_THAT(Alerts(), ElementsAre("error cae db", "error cae db", "error cae db"))
          << "a failed copy step is reported again";
    } else {
      // Two lines for three calls: an insert of a handle past the end is refused silently, and the
      // two writes report.
      EXPECT_THAT(Alerts(), ElementsAre(line, line));
    }
  });
}

TEST_F(GroupAccess, ReadGroupAllCopiesOnlyIntoRoomForEveryElementAndElseCountsNone) {
  ASSERT_EQ(HolderStore().AddGroupFieldFilled<int>(30, 4, 5), 0);
  auto holder = OpenHolder();
  const struct Case {
    const char* what;
    bool escape;
    unsigned int capacity;
    bool array;
    int result;
    unsigned int count;
  } cases[] = {
      {"room for all", false, 5, true, 0, 5},
      {"more room", false, 9, true, 0, 5},
      {"too little room", false, 3, true, -1, 0},
      {"too little room under Escape", true, 3, true, 0, 0},
      {"no array", false, 5, false, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    simhost::SetEscape(c.escape);
    int values[9] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
    unsigned int count = c.capacity;
    // Under Escape too little room also returns 0, so the result alone does not tell it from
    // success; the count of 0 does.
    EXPECT_EQ(holder->ReadGroupAll(30, true, c.array ? values : nullptr, count), c.result);
    EXPECT_EQ(count, c.count);
    // Nothing is copied in part: with room for 3 of 5, even the first three slots keep their -1.
    for (unsigned int i = 0; i < 9; ++i) EXPECT_EQ(values[i], i < c.count ? 4 : -1);
    const bool reported = c.result != 0 && !c.escape;
    EXPECT_THAT(Alerts(), reported ? Texts{HolderLine()} : Texts{});
  }
  simhost::SetEscape(true);
  unsigned int count = 5;
  YrData<char> bytes[5] = {};
  EXPECT_EQ(holder->ReadGroupAll(99, true, bytes, count), 0) << "a missing field under Escape";
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(bytes[0].data, nullptr);
}

TEST_F(GroupAccess, ReadGroupAllGivesBoolsAsBytesAndTakesNoArrayForAnEmptyGroup) {
  ASSERT_EQ(HolderStore().AddGroupFieldFilled<double>(31, 0.0, 0), 0);
  ASSERT_EQ(HolderStore().AddGroupFieldFilled<bool>(32, true, 2), 0);
  ASSERT_EQ(HolderStore().WriteGroup<bool>(32, 1, false), 0);
  auto holder = OpenHolder();
  unsigned int count = 0;
  // An empty group needs no room, so the null array passes here, while with five elements it is
  // refused.
  EXPECT_EQ(holder->ReadGroupAll(31, true, static_cast<double*>(nullptr), count), 0);
  EXPECT_EQ(count, 0u);
  bool flags[2];
  // Neither 0 nor 1, so a byte that the call left unwritten would show.
  std::memset(flags, 7, sizeof flags);
  count = 2;
  EXPECT_EQ(holder->ReadGroupAll(32, true, flags, count), 0);
  unsigned char bytes[2];
  // Copied out as bytes, since reading a bool that holds some other value is undefined.
  std::memcpy(bytes, flags, sizeof bytes);
  EXPECT_THAT(bytes, ElementsAre(1, 0));
  EXPECT_THAT(Alerts(), IsEmpty());
}

TEST_F(GroupAccess, HandsOutCopiesOfBytesThatOutliveLaterReadsAndChanges) {
  constexpr std::uint32_t id = kGroupOf<YrData<char>>;
  auto holder = OpenHolder();
  ASSERT_EQ(holder->WriteGroup(id, true, 0, YrData<char>{"abc", 3}), 0);
  // A null pointer with a size of 4 is accepted; it comes back as null with size 0.
  ASSERT_EQ(holder->PushbackGroup(id, true, YrData<char>{nullptr, 4}), 0);
  YrData<char> first{}, second{}, all[2] = {};
  unsigned int count = 2;
  ASSERT_EQ(holder->ReadGroup(id, true, 0, first) | holder->ReadGroup(id, true, 0, second), 0);
  ASSERT_EQ(holder->ReadGroupAll(id, true, all, count), 0);
  EXPECT_NE(first.data, second.data);
  EXPECT_NE(all[0].data, first.data);
  // The new text is longer than the old one and the clear drops the elements altogether, so copies
  // that shared the store's memory would change or dangle here.
  EXPECT_EQ(holder->WriteGroup(id, true, 0, YrData<char>{"a longer text than a short one", 30}), 0);
  EXPECT_EQ(holder->ClearGroup(id, true), 0);
  for (const YrData<char>& bytes : {first, second, all[0]}) EXPECT_EQ(Text(bytes), "abc");
  EXPECT_EQ(Text(all[1]), "<null>");
  EXPECT_EQ(all[1].size, 0u);
  EXPECT_THAT(Alerts(), IsEmpty());
}

// ---- Refer counts of handle groups

TEST_F(GroupAccess, CountsWhatItStoresAndGivesBackWhatItRemoves) {
  // Each listed name starts with a count of 1. The push takes one on c and the insert a second one
  // on a, which gives a2 b1 c1.
  List("ab");
  auto holder = OpenHolder();
  EXPECT_EQ(holder->PushbackGroup(kLinks, true, H('c')), 0);
  EXPECT_EQ(holder->InsertGroup(kLinks, true, 0, H('a')), 0);
  EXPECT_EQ(Group(), "a a b c");
  EXPECT_EQ(Counts(), "a2 b1 c1");
  // Index 1 holds the second a, so this write takes a back to 1 and d up to 1; repeating it leaves
  // d at 1, not 2.
  EXPECT_EQ(holder->WriteGroup(kLinks, true, 1, H('d')), 0);
  EXPECT_EQ(holder->WriteGroup(kLinks, true, 1, H('d')), 0) << "the same index again";
  EXPECT_EQ(Group(), "a d b c");
  EXPECT_EQ(Counts(), "a1 b1 c1 d1");
  EXPECT_EQ(holder->EraseGroup(kLinks, true, 2), 0);
  EXPECT_EQ(holder->PopbackGroup(kLinks, true), 0);
  EXPECT_EQ(Group(), "a d");
  // A minus sign stands for an entity that was deleted when its last count went.
  EXPECT_EQ(Counts(), "a1 b- c- d1") << "each at its last reference";
  EXPECT_THAT(Alerts(), IsEmpty());
}

TEST_F(GroupAccess, LeavesCountsAloneWhenTheStoreWouldRefuse) {
  List("a");
  auto holder = OpenHolder();
  EXPECT_EQ(holder->InsertGroup(kLinks, true, 1, H('e')), -1);
  EXPECT_EQ(holder->PushbackGroup(kGroupOf<int>, true, H('e')), -1);
  EXPECT_THAT(Alerts(), IsEmpty());
  EXPECT_EQ(holder->InsertGroup(kWeight, true, 0, H('e')), -1);
  EXPECT_EQ(holder->PushbackGroup(99, true, H('e')), -1);
  EXPECT_THAT(Alerts(), ElementsAre("error cae db", "error cae db")) << "no such group";
  EXPECT_EQ(holder->WriteGroup(kLinks, true, 1, H('e')), -1);
  EXPECT_EQ(holder->EraseGroup(kLinks, true, 1), -1);
  EXPECT_EQ(holder->EraseGroup(kLink, true, 0), -1) << "a single handle";
  EXPECT_THAT(Alerts(), ElementsAre(HolderLine(), HolderLine(), HolderLine()));
  EXPECT_EQ(Group(), "a");
  EXPECT_EQ(Counts(), "a1 e0");
}

TEST_F(GroupAccess, NeverStoresAReferenceThatWasRefusedEvenUnderEscape) {
  List("a");
  const int unreferable = Target(0, 0)->GetIdx();
  const YrHandle refused = YrIdxToHandle(unreferable);
  for (bool escape : {false, true}) {
    simhost::SetEscape(escape);
    auto holder = OpenHolder();
    // Each call gives -1, so the three add up to -3; under Escape each gives 0 although nothing
    // was stored.
    EXPECT_EQ(holder->PushbackGroup(kLinks, true, refused) +
                  holder->InsertGroup(kLinks, true, 0, refused) +
                  holder->WriteGroup(kLinks, true, 0, refused),
              escape ? 0 : -3);
    EXPECT_EQ(Group(), "a");
    EXPECT_EQ(Counts(), "a1");
    EXPECT_EQ(CountOf(unreferable), "0");
    EXPECT_EQ(Alerts().size(), escape ? 0u : 6u);
  }
}

TEST_F(GroupAccess, KeepsTheElementAndTheCountsWhenARemovalCannotBeGivenBack) {
  const struct Case {
    const char* what;
    std::function<int(Access&)> change;
    const char* failing;  // The release of that name is refused.
  } cases[] = {
      {"write", [&](Access& a) { return a.WriteGroup(kLinks, true, 1, H('c')); }, "b"},
      {"erase", [&](Access& a) { return a.EraseGroup(kLinks, true, 0); }, "a"},
      {"pop", [&](Access& a) { return a.PopbackGroup(kLinks, true); }, "b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Restart();
    List("ab");
    Named('c');
    const int index = Named(*c.failing);
    // Releasing the last count deletes the entity, so a refused net delete makes the release fail,
    // and the group and its counts must then stay as they were.
    simhost::FailCall(Call::kNetDelete);
    auto holder = OpenHolder();
    EXPECT_EQ(c.change(*holder), -1);
    EXPECT_EQ(Group(), "a b");
    // In the write case c would have gained a count; at 0 it shows that none is left behind.
    EXPECT_EQ(Counts(), "a1 b1 c0");
    EXPECT_THAT(Alerts(), ElementsAre(ListedError(index), HolderLine()));
  }
}

TEST_F(GroupAccess, PopsAnyKindButReportsAnEmptyHandleGroup) {
  auto holder = OpenHolder();
  EXPECT_EQ(holder->PopbackGroup(kGroupOf<double>, true), 0);
  EXPECT_EQ(GroupOf<double>(Links(), kGroupOf<double>), std::vector<double>{});
  EXPECT_EQ(holder->PopbackGroup(kLinks, true), -1);
  EXPECT_THAT(Alerts(), ElementsAre(HolderLine()));
}

TEST_F(GroupAccess, ClearGroupGivesBackEachElementInOrder) {
  // a is listed twice with a count of 2, so its first release leaves 1 and its second deletes it.
  List("aba");
  List("c");
  auto holder = OpenHolder();
  EXPECT_EQ(holder->ClearGroup(kLinks, true), 0);
  EXPECT_EQ(Group(), "");
  EXPECT_EQ(Counts(), "a- b- c-");
  EXPECT_THAT(Alerts(), IsEmpty());
}

TEST_F(GroupAccess, ClearGroupSkipsWhatAnEarlierReleaseDeleted) {
  // x holds y, which the group lists as well: the release of x takes one of y's two counts with
  // x. With y listed uncounted, it takes y itself.
  for (bool counted : {true, false}) {
    SCOPED_TRACE(counted ? "y counted by the group" : "y listed uncounted");
    Restart();
    YrObjEntity* x = StoredEntity(kHolder);
    const int x_index = x->GetIdx(), y = Named('y');
    ASSERT_EQ(Open(x)->Write(kLink, true, YrIdxToHandle(y)), 0);
    // With its count set to 0, x has the group's reference as its only one, so the clear deletes
    // it.
    x->GetData()->WriteRefCount(0);
    x->GetData()->GetChangeState().ResetCopies();
    auto holder = OpenHolder();
    ASSERT_EQ(holder->PushbackGroup(kLinks, true, YrIdxToHandle(x_index)), 0);
    // Counted, y stands at 2: the release of x leaves 1 and y's own turn deletes it. Uncounted, y
    // stands at 1 and is gone with x, so its turn must be skipped without an error.
    ASSERT_EQ(counted ? holder->PushbackGroup(kLinks, true, H('y'))
                      : holder->AddToGroup(kLinks, true, H('y')),
              0);
    EXPECT_EQ(holder->ClearGroup(kLinks, true), 0);
    EXPECT_EQ(Group(), "");
    EXPECT_EQ(CountOf(x_index), "deleted");
    EXPECT_EQ(Counts(), "y-");
    EXPECT_THAT(Alerts(), IsEmpty());
  }
}

TEST_F(GroupAccess, ClearGroupKeepsWhatItCouldNotGiveBack) {
  List("abc");
  // The second net delete fails: a is gone, b stays, and the clear stops there, so c keeps its
  // place and its count.
  simhost::FailCall(Call::kNetDelete, 2);
  auto holder = OpenHolder();
  EXPECT_EQ(holder->ClearGroup(kLinks, true), -1);
  EXPECT_THAT(Alerts(), ElementsAre(ListedError(Named('b')), HolderLine()));
  EXPECT_EQ(Group(), "b c");
  EXPECT_EQ(Counts(), "a- b1 c1");
  EXPECT_EQ(holder->ClearGroup(kLinks, true), 0) << "and each is given back once";
  EXPECT_EQ(Counts(), "a- b- c-");
}

TEST_F(GroupAccess, DoesNotDeleteTheEntityThatIsBeingWritten) {
  auto holder = OpenHolder();
  const int self = HolderIndex();
  // The holder now lists itself, with this as its only count, so giving it back would delete the
  // entity whose access object is at work.
  ASSERT_EQ(holder->PushbackGroup(kLinks, true, YrIdxToHandle(self)), 0);
  ASSERT_EQ(CountOf(self), "1");
  EXPECT_EQ(holder->ClearGroup(kLinks, true), -1);
  EXPECT_EQ(holder->PopbackGroup(kLinks, true), -1);
  // Two lines per call, as for other refused releases, but here the failing entity and the holder
  // are the same.
  EXPECT_THAT(Alerts(), ElementsAre(HolderLine(), HolderLine(), HolderLine(), HolderLine()));
  EXPECT_EQ(Group(), std::to_string(self));
  EXPECT_EQ(CountOf(self), "1");
}

TEST_F(GroupAccess, LeavesTheHostsSnapshotWithTheOldGroup) {
  List("ab");
  // Makes the host copy the entity when it is touched, which is before the change reaches the
  // store.
  simhost::SetSnapshotAtTouch(true);
  {
    auto holder = OpenHolder();
    ASSERT_EQ(holder->PushbackGroup(kLinks, true, H('c')), 0);
    ASSERT_EQ(holder->EraseGroup(kLinks, true, 0), 0);
  }
  const std::vector<YrDbBaseObj*> snapshots = simhost::Snapshots(HolderIndex());
  // Two changes through one access object make one touch, so there is one snapshot, taken while
  // the group was still a b.
  ASSERT_EQ(snapshots.size(), 1u);
  const auto& kept = dynamic_cast<const YrObjEntity&>(*snapshots[0]);
  EXPECT_EQ(Names(GroupOf<YrHandle>(kept.GetData()->SelectStore(true), kLinks).value()), "a b");
  EXPECT_EQ(Group(), "b c");
}

TEST_F(GroupAccess, RefusesAChangeWhileTheEntityIsBeingWritten) {
  List("a");
  auto holder = OpenHolder();
  HolderStore().AddGroupFieldFilled<int>(30, 1, 1);
  // Stands for a write in progress: a change must fail at once instead of waiting for this lock.
  std::unique_lock<YrTryMutex> writing(EntityAt(HolderIndex())->GetData()->GetMutex(),
                                       std::try_to_lock);
  ASSERT_TRUE(writing.owns_lock());
  EXPECT_EQ(holder->PushbackGroup(30, true, 2), -1);
  EXPECT_EQ(holder->ClearGroup(kLinks, true), -1);
  EXPECT_THAT(Alerts(), ElementsAre(HolderLine(), HolderLine()));
  EXPECT_EQ(Group(), "a");
  EXPECT_EQ(Counts(), "a1");
}

}  // namespace
}  // namespace TALVOR::KIVAN::DB::detail
