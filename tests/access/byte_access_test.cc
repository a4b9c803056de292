/*
 * Runs the eight byte-editing members of the access object against a holder with known bytes and
 * compares result, bytes and alerts after each edit. An edit is kept as a callable, so one table
 * can drive bounds checks and another the refusals by lock, busy hub, failed touch or an access
 * object that is not open. Under Escape a refused edit answers 0 instead of -1 and raises no
 * alert, so those tests rely on the stored bytes to show that nothing was written. Setup goes
 * straight to the field store and leaves the touch count and the perceivers' log untouched.
 */
#include <functional>
#include <memory>
#include <thread>

#include "host/perceiver_hub.h"
#include "support/access_test.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

constexpr std::uint32_t kTexts = 12;
// The largest 32-bit value, for sums that wrap: 1 + 0xFFFFFFFF is 0, which a check of pos + count
// against the size would let through.
constexpr unsigned int kFar = 0xFFFFFFFF;
constexpr Data kX = {"x", 1}, kXy = {"xy", 2};

using Edit = std::function<int(Access&)>;

// A holder whose kText is "abc" and whose group of byte data kTexts is [ab, (empty), wxyz].
class ByteAccess : public AccessTest {
 protected:
  struct Case {
    const char* what;
    Edit edit;
    int result;
    const char* shown;   // The field or the group afterwards.
    std::size_t alerts;  // How many "error cae db".
  };

  // Fills the store directly and not through an access object, because the refusal tests expect no
  // touch and no perceiver entry from the setup.
  static YrObjEntity* Notes() {
    YrObjEntity* holder = StoredEntity(kHolder);
    YrFieldStore fields = Fields(holder);
    EXPECT_EQ(fields.AddGroupField<Data>(kTexts, "ab"), 0);
    EXPECT_EQ(fields.PushbackGroup<Data>(kTexts, "") | fields.PushbackGroup<Data>(kTexts, "wxyz"),
              0);
    holder->GetData()->GetChangeState().ResetCopies();
    return holder;
  }

  static YrFieldStore Fields(YrObjEntity* entity) { return entity->GetData()->SelectStore(true); }
  static std::string Text(YrObjEntity* entity) { return Show(Fields(entity), kText); }
  // Elements are parted by one space, so the empty middle element appears as two spaces in "[ab
  // wxyz]".
  static std::string Group(YrObjEntity* entity) { return Show(Fields(entity), kTexts); }
  static std::string State(YrObjEntity* entity) { return Text(entity) + " " + Group(entity); }

  // Each case on a fresh holder, through an access object that is then let go.
  static void Run(const std::vector<Case>& cases, std::string (*shown)(YrObjEntity*)) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      YrObjEntity* holder = Notes();
      EXPECT_EQ(c.edit(*Open(holder)), c.result);
      EXPECT_EQ(shown(holder), c.shown);
      // Reading the alerts also empties them, so each case is compared with its own lines alone.
      EXPECT_EQ(Alerts(), DbErrors(c.alerts));
    }
  }

  // The members on kText, and on element `index` of kTexts.
  static Edit Erase(unsigned int pos, unsigned int count) {
    return [=](Access& a) { return a.EraseInData(kText, true, pos, count); };
  }
  static Edit Insert(unsigned int pos, Data bytes) {
    // Captures the pointer and size, not the bytes. The tables pass string literals, which live
    // for the whole run, so an Edit can be stored and run later.
    return [=](Access& a) { return a.InsertInData(kText, true, pos, bytes); };
  }
  static Edit Popback(unsigned int count) {
    return [=](Access& a) { return a.PopbackInData(kText, true, count); };
  }
  static Edit Pushback(Data bytes) {
    return [=](Access& a) { return a.PushbackInData(kText, true, bytes); };
  }
  static Edit EraseIn(unsigned int index, unsigned int pos, unsigned int count) {
    return [=](Access& a) { return a.EraseInGroupData(kTexts, true, index, pos, count); };
  }
  static Edit InsertIn(unsigned int index, unsigned int pos, Data bytes) {
    return [=](Access& a) { return a.InsertInGroupData(kTexts, true, index, pos, bytes); };
  }
  static Edit PopbackIn(unsigned int index, unsigned int count) {
    return [=](Access& a) { return a.PopbackInGroupData(kTexts, true, index, count); };
  }
  static Edit PushbackIn(unsigned int index, Data bytes) {
    return [=](Access& a) { return a.PushbackInGroupData(kTexts, true, index, bytes); };
  }

  // One of each member, each of which would change the notes if it ran.
  static std::vector<std::pair<const char*, Edit>> EachMember() {
    // The positions and counts are in range for "abc" and [ab, (empty), wxyz], so a -1 from one of
    // these comes from the write protocol and not from a bounds check.
    return {
        {"EraseInData", Erase(0, 1)},     {"EraseInGroupData", EraseIn(0, 0, 1)},
        {"InsertInData", Insert(0, kX)},  {"InsertInGroupData", InsertIn(0, 0, kX)},
        {"PopbackInData", Popback(1)},    {"PopbackInGroupData", PopbackIn(0, 1)},
        {"PushbackInData", Pushback(kX)}, {"PushbackInGroupData", PushbackIn(2, kX)},
    };
  }
};

// A position may equal the size, and a count may not exceed what follows the position. On the 3
// bytes of "abc", erasing 3 from position 1 fails because only 2 follow, while erasing 0 at
// position 3 succeeds. A position past the end is refused even with a count of 0.
TEST_F(ByteAccess, EditsAByteFieldWithinItsBoundsAndRefusesEveryRangeBeyondThem) {
  // A null pointer counts as no bytes whatever size comes with it, so appending or inserting one
  // succeeds and changes nothing.
  Run(
      {
          {"insert at the start", Insert(0, kXy), 0, "xyabc", 0},
          {"insert inside", Insert(1, kXy), 0, "axybc", 0},
          {"insert at the end", Insert(3, kXy), 0, "abcxy", 0},
          {"insert past the end", Insert(4, kXy), -1, "abc", 1},
          {"insert far past the end", Insert(kFar, kXy), -1, "abc", 1},
          {"erase everything", Erase(0, 3), 0, "", 0},
          {"erase inside", Erase(1, 1), 0, "ac", 0},
          {"erase nothing at the end", Erase(3, 0), 0, "abc", 0},
          {"erase one past the end", Erase(1, 3), -1, "abc", 1},
          {"erase a count that wraps to the start", Erase(1, kFar), -1, "abc", 1},
          {"erase from a position that wraps", Erase(kFar, 2), -1, "abc", 1},
          {"erase nothing far past the end", Erase(kFar, 0), -1, "abc", 1},
          {"pop everything", Popback(3), 0, "", 0},
          {"pop one", Popback(1), 0, "ab", 0},
          {"pop nothing", Popback(0), 0, "abc", 0},
          {"pop one too many", Popback(4), -1, "abc", 1},
          {"pop far too many", Popback(kFar), -1, "abc", 1},
          {"append", Pushback({"xyz", 3}), 0, "abcxyz", 0},
          {"append a null pointer with a size", Pushback({nullptr, 5}), 0, "abc", 0},
          {"insert a null pointer with a size", Insert(1, {nullptr, kFar}), 0, "abc", 0},
          {"append a size of 0", Pushback({"xyz", 0}), 0, "abc", 0},
      },
      Text);
}

// Inside a group an insert position must be below the element's size, unlike in a single field:
// position 4 of "wxyz" is refused, and so is position 0 of the empty element. Adding bytes at the
// end of an element takes PushbackInGroupData. Inserting "xy" at 3 gives "wxy" + "xy" + "z".
TEST_F(ByteAccess, EditsOneElementOfAGroupOfByteDataAndNeverAppendsByAnInsert) {
  // The element index is checked even when there is nothing to do: erasing or popping 0 bytes in
  // element 3 fails, while popping 0 from the empty element 1 succeeds.
  Run(
      {
          {"insert at the start", InsertIn(2, 0, kXy), 0, "[ab  xywxyz]", 0},
          {"insert before the last byte", InsertIn(2, 3, kXy), 0, "[ab  wxyxyz]", 0},
          {"insert at the end", InsertIn(2, 4, kXy), -1, "[ab  wxyz]", 1},
          {"insert far past the end", InsertIn(2, kFar, kXy), -1, "[ab  wxyz]", 1},
          {"insert into the empty element", InsertIn(1, 0, kXy), -1, "[ab  wxyz]", 1},
          {"insert into no element", InsertIn(3, 0, kXy), -1, "[ab  wxyz]", 1},
          {"append to the empty element", PushbackIn(1, kXy), 0, "[ab xy wxyz]", 0},
          {"append a null pointer with a size", PushbackIn(0, {nullptr, 9}), 0, "[ab  wxyz]", 0},
          {"append to no element", PushbackIn(3, kXy), -1, "[ab  wxyz]", 1},
          {"append to a far element", PushbackIn(kFar, kXy), -1, "[ab  wxyz]", 1},
          {"erase inside", EraseIn(2, 1, 2), 0, "[ab  wz]", 0},
          {"erase everything", EraseIn(0, 0, 2), 0, "[  wxyz]", 0},
          {"erase one past the end", EraseIn(2, 1, 4), -1, "[ab  wxyz]", 1},
          {"erase a count that wraps", EraseIn(2, 2, kFar), -1, "[ab  wxyz]", 1},
          {"erase in no element", EraseIn(3, 0, 0), -1, "[ab  wxyz]", 1},
          {"pop one", PopbackIn(2, 1), 0, "[ab  wxy]", 0},
          {"pop nothing from the empty element", PopbackIn(1, 0), 0, "[ab  wxyz]", 0},
          {"pop one too many", PopbackIn(0, 3), -1, "[ab  wxyz]", 1},
          {"pop far too many", PopbackIn(0, kFar), -1, "[ab  wxyz]", 1},
          {"pop from no element", PopbackIn(3, 0), -1, "[ab  wxyz]", 1},
      },
      Group);
}

TEST_F(ByteAccess, AnswersZeroWithoutAnAlertForARefusedRangeUnderEscape) {
  YrObjEntity* holder = Notes();
  auto access = Open(holder);
  simhost::SetEscape(true);
  // One pair has to name its type: the loop deduces its element type from it, and the plain braced
  // ones convert to that.
  for (const auto& [what, edit] : {std::pair{"insert", Insert(4, kX)},
                                   {"erase", Erase(1, kFar)},
                                   {"pop", PopbackIn(0, 3)},
                                   {"element", PushbackIn(3, kX)}}) {
    SCOPED_TRACE(what);
    EXPECT_EQ(edit(*access), 0);
  }
  // With every result 0 and no alert, the bytes are what tells a refused edit from one that ran.
  EXPECT_EQ(State(holder), "abc [ab  wxyz]");
  EXPECT_THAT(Alerts(), IsEmpty());
}

TEST_F(ByteAccess, RefusesAFieldOfAnotherShapeWithTwoStoreAlertsAndNoReport) {
  YrObjEntity* holder = Notes();
  const std::string before = State(holder);
  auto access = Open(holder);
  // The byte-data field's members on a group and the group's on a single field, an int, none.
  const struct Case {
    const char* what;
    std::uint32_t data_field, group_field;
  } cases[] = {
      {"the other shape", kTexts, kText},
      {"an int", kWeight, kWeight},
      {"a missing field", 99, 99},
  };
  for (const Case& c : cases) {
    for (bool escape : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (escape ? " under Escape" : ""));
      simhost::SetEscape(escape);
      const unsigned int data = c.data_field, group = c.group_field;
      // Position 0 and count 0 are in bounds for a field of the right shape, so the erases and
      // pops can fail here on the field alone.
      EXPECT_EQ(access->EraseInData(data, true, 0, 0), escape ? 0 : -1);
      EXPECT_EQ(access->InsertInData(data, true, 0, {"x", 1}), escape ? 0 : -1);
      EXPECT_EQ(access->PopbackInData(data, true, 0), escape ? 0 : -1);
      EXPECT_EQ(access->PushbackInData(data, true, {"x", 1}), escape ? 0 : -1);
      EXPECT_EQ(access->EraseInGroupData(group, true, 0, 0, 0), escape ? 0 : -1);
      EXPECT_EQ(access->InsertInGroupData(group, true, 0, 0, {"x", 1}), escape ? 0 : -1);
      EXPECT_EQ(access->PopbackInGroupData(group, true, 0, 0), escape ? 0 : -1);
      EXPECT_EQ(access->PushbackInGroupData(group, true, 0, {"x", 1}), escape ? 0 : -1);
      // Eight calls at two alerts each make 16, and one more line of any kind would break the
      // match.
      EXPECT_EQ(Alerts(), DbErrors(escape ? 0 : 16));
    }
  }
  EXPECT_EQ(State(holder), before);
  EXPECT_EQ(Weight(holder), "7");
}

TEST_F(ByteAccess, EditsTheInternalStoreWhenNotExternal) {
  YrObjEntity* holder = Notes();
  auto access = Open(holder);
  // kText is in the external store only, so the same id with external false finds nothing.
  EXPECT_EQ(access->PopbackInData(kText, false, 0), -1) << "no internal field of that id";
  EXPECT_EQ(Alerts(), DbErrors(2));

  YrData<char> name{};
  ASSERT_EQ(access->ReadName(name), 0);
  // The bytes passed in are the field's own, as ReadName gave them out, so growing the field first
  // could leave the source pointing at storage that has moved.
  EXPECT_EQ(access->PushbackInData(kNameField, false, name), 0)
      << "the bytes are copied before the field that they come from grows";
  // The name was read with its closing zero, so appending it to itself gives 7 + 7 bytes with a
  // zero in the middle. The s suffix keeps both zeros, where a plain literal would be cut at the
  // first.
  EXPECT_EQ(*holder->GetData()->ReadName(), "holder\0holder\0"s);
  EXPECT_EQ(Text(holder), "abc");
  EXPECT_THAT(Alerts(), IsEmpty());
}

TEST_F(ByteAccess, KeepsNoReferenceToTheCallersBytes) {
  YrObjEntity* holder = Notes();
  auto access = Open(holder);
  {
    const auto bytes = std::make_unique<char[]>(3);
    std::copy_n("xyz", 3, bytes.get());
    ASSERT_EQ(access->PushbackInData(kText, true, {bytes.get(), 3}), 0);
    // Puts the first two bytes, "xy", at position 1 of "ab", which gives "axyb".
    ASSERT_EQ(access->InsertInGroupData(kTexts, true, 0, 1, {bytes.get(), 2}), 0);
    // Overwrites the buffer, which the closing brace then frees, so an edit that had kept the
    // pointer could not be relied on to show xyz below.
    std::copy_n("###", 3, bytes.get());
  }
  EXPECT_EQ(State(holder), "abcxyz [axyb  wxyz]");
}

TEST_F(ByteAccess, LeavesTheHostsSnapshotAndTheBytesHandedOutAsTheyWere) {
  YrObjEntity* holder = Notes();
  const int index = holder->GetIdx();
  simhost::SetSnapshotAtTouch(true);
  {
    auto access = Open(holder);
    YrData<char> read{};
    ASSERT_EQ(access->Read(kText, true, read), 0);
    EXPECT_EQ(access->InsertInData(kText, true, 1, {"-", 1}), 0);
    EXPECT_EQ(access->PopbackInGroupData(kTexts, true, 2, 2), 0);
    EXPECT_EQ(access->PushbackInGroupData(kTexts, true, 1, {"new", 3}), 0);
    EXPECT_EQ(access->EraseInData(kText, true, 0, 1), 0);
    // The pointer was read before four edits, two of them on this very field, and still gives the
    // old bytes while the access object is open.
    EXPECT_EQ(std::string(read.data, read.size), "abc");

    ASSERT_EQ(simhost::Snapshots(index).size(), 1u) << "one touch for the whole change set";
    auto* kept = dynamic_cast<YrObjEntity*>(simhost::Snapshots(index).front());
    EXPECT_EQ(State(kept), "abc [ab  wxyz]");
    // "abc" becomes "a-bc" by the insert and "-bc" by the erase; "wxyz" loses its last two bytes.
    EXPECT_EQ(State(holder), "-bc [ab new wx]");
  }
  ASSERT_TRUE(simhost::Undo());
  YrObjEntity* undone = nullptr;
  // Looks the entity up by index again, since after the undo the object there need not be the one
  // that holder points to.
  ASSERT_TRUE(GetEntityObj(index, &undone));
  EXPECT_EQ(State(undone), "abc [ab  wxyz]");
  EXPECT_THAT(Alerts(), IsEmpty());
}

TEST_F(ByteAccess, EditsANewObjectWithoutTouchingTheHost) {
  // A new object starts with the type's own kText, "abc": appending "de" and erasing the first
  // byte leaves "bcde".
  Access access(kHolder.module, kHolder.type, 0);
  EXPECT_EQ(access.PushbackInData(kText, true, {"de", 2}), 0);
  EXPECT_EQ(access.EraseInData(kText, true, 0, 1), 0);
  YrData<char> read{};
  ASSERT_EQ(access.Read(kText, true, read), 0);
  EXPECT_EQ(std::string(read.data, read.size), "bcde");
  EXPECT_EQ(Touches(), 0);
}

// ---- The write protocol's refusals

class ByteAccessRefusal : public ByteAccess {
 protected:
  void SetUp() override {
    ByteAccess::SetUp();
    ASSERT_EQ(AddPerceiver(kHolder.module, kHolder.type, &watcher_), 0);
  }
  // AddPerceiver was given a pointer to a member of this fixture, so it has to be withdrawn before
  // the fixture is destroyed.
  void TearDown() override { DelPerceiver(&watcher_); }

  static bool IsBusy() { return YrPerceiverHub::GetInstance().IsBusy(); }

  Watcher watcher_;
};

TEST_F(ByteAccessRefusal, ChangesNothingWhileLockedOrBusyAndTellsNoPerceiver) {
  YrObjEntity* holder = Notes();
  const std::string before = State(holder), refused = HolderError(holder->GetIdx());
  auto access = Open(holder);
  YrTryMutex& mutex = holder->GetData()->GetMutex();
  for (const auto& [what, edit] : EachMember()) {
    SCOPED_TRACE(what);
    // Takes the lock on a thread that ends at once. The lock records no owner, so it stays held
    // after the thread is gone, and the test's thread may release it below.
    std::thread([&] { ASSERT_TRUE(mutex.try_lock()); }).join();
    EXPECT_EQ(edit(*access), -1);
    mutex.unlock();
    YrPerceiverHub::GetInstance().SetBusy(true);
    EXPECT_EQ(edit(*access), -1);
    simhost::SetEscape(true);
    EXPECT_EQ(edit(*access), 0) << "under Escape";
    simhost::SetEscape(false);
    YrPerceiverHub::GetInstance().SetBusy(false);
    // Three refused calls leave two lines: one for the lock, one for the busy hub, none under
    // Escape.
    EXPECT_THAT(Alerts(), ElementsAre(refused, refused));
  }
  // An empty log shows that the lock and the busy flag are checked before a change is announced.
  EXPECT_THAT(watcher_.log, IsEmpty());
  EXPECT_EQ(Touches(), 0);
  EXPECT_EQ(State(holder), before);
}

TEST_F(ByteAccessRefusal, ChangesNothingWhenTheTouchFailsOrAPerceiverWritesMeanwhile) {
  YrObjEntity* holder = Notes();
  const std::string before = State(holder), refused = HolderError(holder->GetIdx());
  auto access = Open(holder);
  for (const auto& [what, edit] : EachMember()) {
    SCOPED_TRACE(what);
    simhost::FailCall(Call::kTouch);
    EXPECT_EQ(edit(*access), -1);
    EXPECT_THAT(Alerts(), ElementsAre(refused));
    EXPECT_EQ(watcher_.log.size(), 1u) << "told before the touch";
    // The failing path has to clear the busy flag too, or the next member in the loop would be
    // refused as busy before it reached its touch.
    EXPECT_FALSE(IsBusy());
    watcher_.log.clear();
  }
  EXPECT_EQ(State(holder), before);

  // From inside the notification of another write: on the entity being written, which is locked,
  // and on this one, while the perceivers are being told.
  YrObjEntity* other = Notes();
  for (const auto& [what, edit] : EachMember()) {
    SCOPED_TRACE(what);
    std::vector<int> nested;
    // A C++17 lambda cannot capture a structured binding, hence the copy of edit. The braced list
    // runs its calls from left to right, which fixes the order of the two alerts: first the locked
    // entity, then the other one.
    watcher_.reaction = [&, edit = edit](Access* told) { nested = {edit(*told), edit(*access)}; };
    EXPECT_EQ(Open(other)->Write(kWeight, true, 8), 0);
    // The reaction refers to locals of this round, so it is dropped before they go.
    watcher_.reaction = nullptr;
    EXPECT_THAT(nested, ElementsAre(-1, -1));
    EXPECT_THAT(Alerts(), ElementsAre(HolderError(other->GetIdx()), refused));
  }
  // The outer write did change kWeight, but State shows only the two byte fields, so it still
  // compares equal.
  EXPECT_EQ(State(other), before);
  EXPECT_EQ(State(holder), before);
}

TEST_F(ByteAccessRefusal, ReportsAnAccessObjectThatIsNotOpen) {
  Access unregistered(777, 777, 0);
  Access no_entity(YrIdxToHandle(999));
  // Takes the alert that opening a handle without an entity raises, so that the loop sees those of
  // the calls alone. The unregistered type raises none until it is used.
  ASSERT_THAT(Alerts(), ElementsAre(NoEntityError(999)));
  for (const auto& [what, edit] : EachMember()) {
    SCOPED_TRACE(what);
    EXPECT_EQ(edit(unregistered), -1);
    EXPECT_EQ(edit(no_entity), -1);
    EXPECT_THAT(Alerts(), ElementsAre(ErrorLine(-1, "777", "777"), NoEntityError(999)));
  }
}

}  // namespace
}  // namespace TALVOR::KIVAN::DB::detail
