/*
 * Reads and writes single fields through Access: numbers, handles and bytes first, then the
 * reference counting that a handle write sets off. Number access fails silently, while handle and
 * byte access reports the holder, so nearly every test also checks Alerts. The HandleWrite tests
 * store a link through WriteLink and compare the counts of the old and the new target. A write
 * counts the new target first and releases the old one after, and if the release fails, the new
 * count is put back and the link stays as it was.
 */
#include "support/access_test.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

class ScalarAccess : public AccessTest {
 protected:
  // Keeps a null pointer apart from an empty text, and goes by the size, so a NUL inside the bytes
  // is shown too.
  static std::string Text(YrData<char> bytes) {
    return bytes.data ? std::string(bytes.data, bytes.size) : "<null>";
  }
};

// Handles and byte data are left out because they are copied or counted and report their failures;
// they have tests of their own below.
template <typename T>
constexpr bool kIsNumber = !kIsData<T> && YrKind<T>::kCode != YR_TYPE_HANDLE;

TEST_F(ScalarAccess, ReadsAndWritesEachNumberOnlyAsItsOwnKindAndNeverCreatesAField) {
  YrObjEntity* entity = StoredEntity();
  auto access = Open(entity);
  ForEachKind([&](auto kind) {
    using T = typename decltype(kind)::Type;
    if constexpr (kIsNumber<T>) {
      // Gives each kind a field id of its own that the entity does not have yet, so the first
      // Write must fail and only AutoWrite can add the field.
      const std::uint32_t id = 100 + YrKind<T>::kCode;
      EXPECT_EQ(access->Write(id, true, Sample<T>()), -1);
      ASSERT_EQ(access->AutoWrite(id, true, T{}), 0);
      EXPECT_EQ(access->Write(id, true, Sample<T>()), 0);
      T out{};
      EXPECT_EQ(access->Read(id, true, out), 0);
      EXPECT_EQ(out, Sample<T>());
      EXPECT_EQ(access->Read(id, false, out), -1) << "the internal store has no such field";
      // kWeight holds an int, so int is the one kind that may read and write it. Every other
      // number kind must be refused, even where the value would fit, and must leave the caller's
      // variable alone.
      if constexpr (!std::is_same_v<T, int>) {
        T unchanged = Sample<T>();
        EXPECT_EQ(access->Read(kWeight, true, unchanged), -1);
        EXPECT_EQ(unchanged, Sample<T>());
        EXPECT_EQ(access->Write(kWeight, true, T{}), -1);
      }
    }
  });
  EXPECT_EQ(Weight(entity), "7");
  EXPECT_THAT(Alerts(), IsEmpty());
}

TEST_F(ScalarAccess, GivesAHandleWithItsFieldAndOwnerAndReportsWhatIsNoHandleField) {
  YrObjEntity* holder = HolderOf(42);
  const int owner = holder->GetIdx();
  // The 3 and 4 are there to be told apart from the result: the handle read below names kLink and
  // the holder, the place it was read from, and takes neither value from the handle that opened
  // the entity.
  Access access(YrHandle{owner, -1, 3, 4});
  YrHandle out{};
  EXPECT_EQ(access.Read(kLink, true, out), 0);
  EXPECT_EQ(std::tie(out.index, out.reserved, out.field, out.owner),
            std::make_tuple(42, -1, static_cast<int>(kLink), owner));

  // An int field, a byte field and a missing one all fail alike, with one report each, and the 42
  // from the earlier read stays in place.
  for (std::uint32_t not_a_handle : {kWeight, kText, 99u}) {
    EXPECT_EQ(access.Read(not_a_handle, true, out), -1);
    EXPECT_EQ(out.index, 42);
  }
  EXPECT_THAT(Alerts(), ElementsAre(HolderError(owner), HolderError(owner), HolderError(owner)));
  EXPECT_EQ(access.Write(99, true, YrIdxToHandle(42)), -1) << "a missing field is reported";
  // The type of the value decides: the same missing field is reported for a handle and passed over
  // in silence for an int.
  EXPECT_EQ(access.Write(99, true, 1), -1) << "but not for a number";
  EXPECT_THAT(Alerts(), ElementsAre(HolderError(owner)));
}

TEST_F(ScalarAccess, HandsOutCopiesOfBytesThatOutliveLaterReadsAndWrites) {
  YrObjEntity* holder = StoredEntity(kHolder);
  auto access = Open(holder);
  YrData<char> first{}, second{}, later{};
  // The single | runs both reads even if the first fails, and gives 0 only if both answered 0.
  ASSERT_EQ(access->Read(kText, true, first) | access->Read(kText, true, second), 0);
  EXPECT_NE(first.data, second.data);
  EXPECT_EQ(access->Write(kText, true, YrData<char>{"a longer text than a short string", 33}), 0);
  // Repeated reads would overwrite the first two results if the copies came from one reused
  // buffer. The 33 bytes written before also replace "abc" in the store, so a pointer into the
  // store would show the new text or a dead one.
  for (int i = 0; i < 100; ++i) access->Read(kText, true, later);
  EXPECT_EQ(Text(first), "abc");
  EXPECT_EQ(Text(second), "abc");
  EXPECT_EQ(Text(later), "a longer text than a short string");

  // A null pointer counts as no bytes whatever the size says: the 5 is dropped, and the field
  // stays present but empty.
  EXPECT_EQ(access->Write(kText, true, YrData<char>{nullptr, 5}), 0);
  EXPECT_EQ(access->Read(kText, true, later), 0);
  EXPECT_EQ(later.data, nullptr);
  EXPECT_EQ(later.size, 0u);
  EXPECT_EQ(Show(holder->GetData()->SelectStore(true), kText), "");
  EXPECT_THAT(Alerts(), IsEmpty());
}

TEST_F(ScalarAccess, ReportsAMissingByteFieldAfterTheStoreAndLeavesTheViewAlone) {
  YrObjEntity* holder = StoredEntity(kHolder);
  auto access = Open(holder);
  YrData<char> out{"x", 1};
  EXPECT_EQ(access->Read(kWeight, true, out), -1);
  EXPECT_THAT(Alerts(), ElementsAre("error cae db", HolderError(holder->GetIdx())));
  simhost::SetEscape(true);
  // Under escape the answer is 0 although nothing was read, so a 0 alone does not prove that the
  // view was filled.
  EXPECT_EQ(access->Read(99, true, out), 0);
  EXPECT_EQ(Text(out), "x");
  EXPECT_THAT(Alerts(), IsEmpty());
}

TEST_F(ScalarAccess, AutoReadGivesTheFallbackForAMissingFieldOnly) {
  auto access = Open(StoredEntity());
  int number = 0;
  EXPECT_EQ(access->AutoRead(99, true, number, 5), 0);
  EXPECT_EQ(number, 5);
  EXPECT_EQ(access->AutoRead(kWeight, true, number, 5), 0);
  EXPECT_EQ(number, 7);
  char letter = 0;
  // The fallback is stored here as for int, and only the answer differs, so a caller reading a
  // char has to look at the value.
  EXPECT_EQ(access->AutoRead(99, true, letter, 'f'), -1) << "char has always answered -1";
  EXPECT_EQ(letter, 'f');
  short other_kind = 3;
  // A field of another kind is not a missing field: the call fails and the variable keeps its 3
  // instead of taking the fallback 5.
  EXPECT_EQ(access->AutoRead(kWeight, true, other_kind, short{5}), -1);
  EXPECT_EQ(other_kind, 3);
  EXPECT_EQ(Access(9, 9, 0).AutoRead(kWeight, true, number, 5), -1);
  EXPECT_EQ(number, 7);
  EXPECT_THAT(Alerts(), IsEmpty());
}

TEST_F(ScalarAccess, AutoWriteAddsAMissingFieldAndFailsSilently) {
  YrObjEntity* entity = StoredEntity();
  auto access = Open(entity);
  EXPECT_EQ(access->AutoWrite(99, true, 2.5), 0);
  EXPECT_EQ(Show(entity->GetData()->SelectStore(true), 99), "2.5");
  // The field exists as an int, so it is neither replaced by a double nor added a second time;
  // only a missing id is added.
  EXPECT_EQ(access->AutoWrite(kWeight, true, 2.5), -1);
  EXPECT_EQ(Access(9, 9, 0).AutoWrite(kWeight, true, 1), -1);
  simhost::FailCall(Call::kTouch);
  EXPECT_EQ(Open(StoredEntity())->AutoWrite(kWeight, true, 1), -1);
  EXPECT_EQ(Weight(entity), "7");
  EXPECT_THAT(Alerts(), IsEmpty());
}

// ---- Handles

class HandleWrite : public ScalarAccess {
 protected:
  // The Access is a temporary that is gone when the call returns, so the holder is closed again
  // before a test looks at its link or counts.
  static int WriteLink(YrObjEntity* holder, int index) {
    return Open(holder)->Write(kLink, true, YrIdxToHandle(index));
  }
};

TEST_F(HandleWrite, CountsByTheFlagsOfTheTargetAndReleasesByItsCountAlone) {
  // The net delete refuses a count of 1 that no referable flag explains: the entity stays, and so
  // does the handle that holds it.
  const struct Case {
    const char* what;
    std::uint32_t flags;
    const char* added[4];  // For the counts below.
    const char* released[4];
  } cases[] = {
      {"referable", kReferable, {"1", "2", "3", "refused"}, {"deleted", "deleted", "1", "deleted"}},
      {"globally referable",
       kGlobalReferable | kCopyable,
       {"1", "2", "3", "refused"},
       {"deleted", "deleted", "1", "deleted"}},
      {"copyable only",
       kCopyable,
       {"owned", "refused", "refused", "refused"},
       {"deleted", "refused", "1", "deleted"}},
      {"none",
       kEnabled | kValid,
       {"refused", "refused", "refused", "refused"},
       {"deleted", "refused", "1", "deleted"}},
  };
  // Column i of added and released belongs to counts[i]. A referable target at 2 goes to 3 when
  // linked and to 1 when let go; at 0 it is deleted just as at 1. An owned target takes no further
  // link, but is deleted when its holder lets go.
  const std::uint32_t counts[] = {0, 1, 2, kOwned};
  for (const Case& c : cases) {
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(counts[i]));
      // Linking and letting go use separate targets and holders, so the change made by the first
      // half cannot disturb the second.
      const int added = Target(c.flags, counts[i])->GetIdx();
      YrObjEntity* holder = HolderOf(-1);
      const std::string before = CountOf(added);
      const bool stored = WriteLink(holder, added) == 0;
      EXPECT_EQ(stored ? CountOf(added) : "refused", c.added[i]);
      if (!stored) {
        EXPECT_EQ(CountOf(added), before);
        EXPECT_EQ(LinkOf(holder), "-1");
        EXPECT_THAT(Alerts(), ElementsAre(ListedError(added), HolderError(holder->GetIdx())));
      }
      const int let_go = Target(c.flags, counts[i])->GetIdx();
      YrObjEntity* let_go_holder = HolderOf(let_go);
      const bool released = WriteLink(let_go_holder, -1) == 0;
      EXPECT_EQ(released ? CountOf(let_go) : "refused", c.released[i]);
      if (!released) {
        // Refusals stand only in the column for a count of 1, so 1 is the count from before the
        // attempt.
        EXPECT_EQ(CountOf(let_go), "1");
        EXPECT_EQ(LinkOf(let_go_holder), std::to_string(let_go));
        EXPECT_THAT(Alerts(),
                    ElementsAre(ListedError(let_go), HolderError(let_go_holder->GetIdx())));
      }
    }
  }
  EXPECT_THAT(Alerts(), IsEmpty());
}

TEST_F(HandleWrite, CountsTheNewReferenceAndGivesBackTheOld) {
  const int old_target = Target(kReferable, 2)->GetIdx();
  const int new_target = Target(kReferable, 1)->GetIdx();
  YrObjEntity* holder = HolderOf(old_target);
  EXPECT_EQ(WriteLink(holder, new_target), 0);
  EXPECT_EQ(LinkOf(holder), std::to_string(new_target));
  EXPECT_EQ(CountOf(old_target), "1");
  EXPECT_EQ(CountOf(new_target), "2");

  // Storing the index that is already there must not pass through release and count: the target is
  // not touched at all, and its count stays 2.
  const int touches = Touches();
  EXPECT_EQ(WriteLink(holder, new_target), 0) << "the same index again";
  EXPECT_EQ(CountOf(new_target), "2");
  EXPECT_EQ(Touches(), touches + 1) << "the holder alone";

  EXPECT_EQ(WriteLink(holder, -1), 0);
  EXPECT_EQ(LinkOf(holder), "-1");
  EXPECT_EQ(CountOf(new_target), "1");
  EXPECT_THAT(Alerts(), IsEmpty());
}

TEST_F(HandleWrite, DeletesTheOldTargetAtItsLastReference) {
  // These are the two ways to hold a last reference: a count of 1, and ownership of a target that
  // is only copyable.
  for (const auto& [flags, count] : {std::pair{kReferable, 1u}, {kCopyable, kOwned}}) {
    const int old_target = Target(flags, count)->GetIdx();
    YrObjEntity* holder = HolderOf(old_target);
    const int face = simhost::AddHostObject("face");
    EXPECT_EQ(WriteLink(holder, face), 0);
    EXPECT_EQ(CountOf(old_target), "deleted");
    // Writing 0 lets go of the face as -1 would, but the field then keeps 0 and is not turned into
    // -1.
    EXPECT_EQ(WriteLink(holder, 0), 0);
    EXPECT_FALSE(IsHostObjIdx(face)) << "the host deletes its own object";
    EXPECT_EQ(LinkOf(holder), "0");
  }
  EXPECT_THAT(Alerts(), IsEmpty());
}

TEST_F(HandleWrite, PutsTheNewCountBackWhenTheOldTargetCannotBeReleased) {
  const struct Case {
    const char* what;
    std::uint32_t flags, count;
    const char* counted;
  } cases[] = {
      {"referable", kReferable, 0, "1"},
      {"referenced", kGlobalReferable, 2, "3"},
      {"copyable only", kCopyable, 0, "owned"},
  };
  for (const Case& c : cases) {
    for (Call failing : {Call::kTouch, Call::kNetDelete}) {
      SCOPED_TRACE(std::string(c.what) + (failing == Call::kTouch ? ", touch" : ", delete"));
      const int new_target = Target(c.flags, c.count)->GetIdx();
      const int old_target = Target(kReferable, 1)->GetIdx();
      YrObjEntity* holder = HolderOf(old_target);
      // The holder's touch, the new target's, then the old target's.
      simhost::FailCall(failing, failing == Call::kTouch ? 3 : 1);
      EXPECT_EQ(WriteLink(holder, new_target), -1);
      EXPECT_THAT(Alerts(), ElementsAre(ListedError(old_target), HolderError(holder->GetIdx())));
      // The new target was already counted when the old one failed, so the count has to return to
      // its start: 2 went to 3 and back to 2, and the copyable one from owned back to 0.
      EXPECT_EQ(CountOf(new_target), std::to_string(c.count));
      EXPECT_EQ(CountOf(old_target), "1");
      EXPECT_EQ(LinkOf(holder), std::to_string(old_target));
      // A count left over from the failed attempt would show here: the first case would end at 2
      // instead of 1, and the copyable target would still be owned and refuse the link.
      EXPECT_EQ(WriteLink(holder, new_target), 0) << "and the reference is counted once";
      EXPECT_EQ(CountOf(new_target), c.counted);
    }
  }
}

TEST_F(HandleWrite, NeverStoresAReferenceThatWasRefusedEvenUnderEscape) {
  const int old_target = Target(kReferable, 2)->GetIdx();
  // Each target is refused for another reason: no flag allows a reference, it already has an
  // owner, or, for the task added below, it is not an entity of the list.
  const int unreferable = Target(0, 0)->GetIdx(), owned = Target(kCopyable, kOwned)->GetIdx();
  YrObjEntity* holder = HolderOf(old_target);
  const int task = StoredTask()->GetIdx();
  for (bool escape : {false, true}) {
    simhost::SetEscape(escape);
    for (int refused : {unreferable, owned, task}) {
      EXPECT_EQ(WriteLink(holder, refused), escape ? 0 : -1);
      EXPECT_EQ(LinkOf(holder), std::to_string(old_target));
    }
  }
  EXPECT_EQ(CountOf(old_target), "2");
  EXPECT_EQ(CountOf(unreferable), "0");
  EXPECT_EQ(CountOf(owned), "owned");
  // All six reports come from the pass without escape, two for each target; the pass with escape
  // adds none.
  EXPECT_THAT(Alerts(), ElementsAre(ListedError(unreferable), HolderError(holder->GetIdx()),
                                    ListedError(owned), HolderError(holder->GetIdx()),
                                    NoEntityError(task), HolderError(holder->GetIdx())));
}

TEST_F(HandleWrite, DoesNotDeleteTheEntityThatIsBeingWritten) {
  YrObjEntity* holder = StoredEntity(kHolder);
  const int self = holder->GetIdx(), other = Target(kReferable, 0)->GetIdx();
  // The holder now keeps itself alive with a count of 1, so replacing the link would release the
  // last reference to the very entity that is open for the write.
  ASSERT_EQ(Open(holder)->Write(kLink, true, YrIdxToHandle(self)), 0);
  ASSERT_EQ(CountOf(self), "1");
  EXPECT_EQ(WriteLink(holder, other), -1);
  // The holder is reported twice, once as the old target that cannot be released and once as the
  // entity whose write failed.
  EXPECT_THAT(Alerts(), ElementsAre(HolderError(self), HolderError(self)));
  EXPECT_EQ(CountOf(self), "1");
  EXPECT_EQ(CountOf(other), "0");
  EXPECT_EQ(LinkOf(holder), std::to_string(self));
}

}  // namespace
}  // namespace TALVOR::KIVAN::DB::detail
