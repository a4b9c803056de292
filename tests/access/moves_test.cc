/*
 * Tests the calls that move a handle from one entity field to another under a guard. A get takes
 * the handle out of its field and puts its index in flight; a put needs that index in flight,
 * writes the handle into the new field and ends the flight. The reference counted for the handle
 * travels with it, so counts stay the same until the last guard ends and gives back what no put
 * has placed. The tests compare the fields, the counts and the alerts as text, starting from two
 * holders of the same type.
 */
#include <mutex>

#include "access/move_flight.h"
#include "support/handle_group_test.h"
#include "yrdb/move_guard.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

// Two holders: the first lists a, b and c in its group and links d, the second lists e and links
// nothing; each entity is counted once.
class Moves : public HandleGroupTest {
 protected:
  void SetUp() override {
    HandleGroupTest::SetUp();
    Begin();
  }

  // The second holder is made after Restart, so other_ is set anew on every call. A test that
  // loops over cases calls this first and opens its accesses afterwards.
  void Begin() {
    Restart();
    other_ = StoredEntity(kHolder);
    List("abc");
    SetLink(Holder(), 'd');
    ListIn(other_, "e");
  }

  // "a b c | d || e | -1": the holder's group and link, then the other's.
  std::string Fields() const {
    return GroupIn(Holder()) + " | " + LinkIn(Holder()) + " || " + GroupIn(other_) + " | " +
           LinkIn(other_);
  }

  static YrEntityHeplerMoveGuardPr* Flights() { return YrEntityHeplerMoveGuardPr::InitInstance(); }
  // Takes a raw index, for what has no letter: the invalid index and host objects. The overload
  // below turns a letter into its index first.
  static bool InFlight(int index) { return YrMoveFlight::Holds(*Flights(), index); }
  bool InFlight(char name) { return InFlight(Named(name)); }

  YrObjEntity* Other() const { return other_; }
  std::unique_ptr<Access> OpenOther() const { return Open(other_); }
  std::string OtherLine() const { return HolderError(other_->GetIdx()); }

 private:
  YrObjEntity* other_ = nullptr;
};

// Which field a move takes from or puts into: a group at a position, a group's end, the link.
enum class Slot { kGroupAt, kGroupEnd, kLink };

// Both gets read the external fields here. The position counts for a group only; for the link it
// is ignored.
int Get(Access& access, YrEntityHeplerMoveGuardPr* guard, Slot slot, unsigned pos, YrHandle& out) {
  return slot == Slot::kLink ? access.MoveGetFromValue(guard, kLink, true, out)
                             : access.MoveGetFromGroup(guard, kLinks, true, pos, out);
}

// Only kGroupAt uses the position, which names the element that the handle is put in front of.
int Put(Access& access, YrEntityHeplerMoveGuardPr* guard, Slot slot, unsigned pos,
        YrHandle handle) {
  switch (slot) {
    case Slot::kGroupAt:
      return access.MoveInsertToGroup(guard, kLinks, true, pos, handle);
    case Slot::kGroupEnd:
      return access.MovePushbackToGroup(guard, kLinks, true, handle);
    default:
      return access.MoveSetToValue(guard, kLink, true, handle);
  }
}

TEST_F(Moves, MoveAHandleBetweenFieldsOfTwoEntitiesWithoutChangingARefersCount) {
  const struct Case {
    const char* what;
    bool from_other;
    Slot from;
    unsigned from_pos;
    bool to_other;
    Slot to;
    unsigned to_pos;
    char moved;
    const char* fields;
  } cases[] = {
      {"group to group", false, Slot::kGroupAt, 1, true, Slot::kGroupAt, 0, 'b',
       "a c | d || b e | -1"},
      {"group to a group's end", false, Slot::kGroupAt, 2, true, Slot::kGroupEnd, 0, 'c',
       "a b | d || e c | -1"},
      {"group to link", false, Slot::kGroupAt, 0, true, Slot::kLink, 0, 'a', "b c | d || e | a"},
      {"link to group", false, Slot::kLink, 0, true, Slot::kGroupAt, 0, 'd',
       "a b c | -1 || d e | -1"},
      {"link to link", false, Slot::kLink, 0, true, Slot::kLink, 0, 'd', "a b c | -1 || e | d"},
      {"a group's last to the other's end", true, Slot::kGroupAt, 0, false, Slot::kGroupEnd, 0, 'e',
       "a b c e | d ||  | -1"},
      {"within one group", false, Slot::kGroupAt, 0, false, Slot::kGroupAt, 1, 'a',
       "b a c | d || e | -1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case starts from the same fields and counts, so the expected text of one case does not
    // depend on the moves of the cases before it.
    Begin();
    Watcher watcher;
    ASSERT_EQ(AddPerceiver(kHolder.module, kHolder.type, &watcher), 0);
    auto from = c.from_other ? OpenOther() : OpenHolder();
    auto to = c.to_other ? OpenOther() : OpenHolder();
    const int owner = (c.from_other ? Other() : Holder())->GetIdx();
    {
      YrHeplerMoveGuard guard;
      YrHandle out = YrInValidHandle();
      ASSERT_EQ(Get(*from, guard.Instance(), c.from, c.from_pos, out), 0);
      const std::int32_t field = c.from == Slot::kLink ? kLink : kLinks;
      // The handle that comes out tells where it came from: the field and the entity it was taken
      // out of. For "group to group" that is b, -1, kLinks and the first holder's index.
      EXPECT_EQ(std::vector<std::int32_t>({out.index, out.reserved, out.field, out.owner}),
                std::vector<std::int32_t>({Named(c.moved), -1, field, owner}));
      EXPECT_TRUE(InFlight(c.moved));
      // The position counts in the group as the get left it. For "within one group", taking a from
      // "a b c" leaves "b c", and inserting at 1 gives "b a c".
      ASSERT_EQ(Put(*to, guard.Instance(), c.to, c.to_pos, out), 0);
      EXPECT_FALSE(InFlight(c.moved));
    }
    EXPECT_EQ(Fields(), c.fields);
    // No move adds or drops a reference: b is counted once in the first group, once in flight and
    // once in the second group.
    EXPECT_EQ(Counts(), "a1 b1 c1 d1 e1");
    EXPECT_EQ(watcher.log.size(), 2u) << "each move is a locked write that tells the perceivers";
    // The watcher is a local of this loop body, so it has to be unregistered before the body ends,
    // or the next write would call a destroyed object.
    DelPerceiver(&watcher);
  }
  EXPECT_FALSE(Flights()->GetEnable());
  EXPECT_THAT(Alerts(), IsEmpty());
}

TEST_F(Moves, WorkOnTheFieldsThatExternalPicks) {
  YrFieldStore internal = Holder()->GetData()->SelectStore(false);
  // The internal store gets an empty group under the same field number as the external one, so the
  // external argument alone decides which group a move works on.
  ASSERT_EQ(internal.AddGroupFieldFilled<YrHandle>(kLinks, 0, 0), 0);
  const auto internal_group = [&] { return Names(GroupOf<YrHandle>(internal, kLinks).value()); };
  auto holder = OpenHolder();
  YrHeplerMoveGuard guard;
  YrHandle a = YrInValidHandle();
  ASSERT_EQ(holder->MoveGetFromGroup(guard.Instance(), kLinks, true, 0, a), 0);
  ASSERT_EQ(holder->MovePushbackToGroup(guard.Instance(), kLinks, false, a), 0);
  EXPECT_EQ(internal_group(), "a");
  ASSERT_EQ(holder->MoveGetFromGroup(guard.Instance(), kLinks, false, 0, a), 0);
  ASSERT_EQ(holder->MovePushbackToGroup(guard.Instance(), kLinks, true, a), 0);
  EXPECT_EQ(internal_group(), "");
  // The trip through the internal group takes a from the front of "a b c" and brings it back at
  // the end.
  EXPECT_EQ(Fields(), "b c a | d || e | -1");
  EXPECT_EQ(Counts(), "a1 b1 c1 d1 e1");
}

TEST_F(Moves, RefuseWithoutAnEnabledGuardBeforeTheyLock) {
  auto holder = OpenHolder(), other = OpenOther();
  YrHeplerMoveGuard scope;
  YrHandle out = YrInValidHandle();
  // Puts a in flight first, so that the puts below are refused for want of a guard and not for
  // want of a handle in flight.
  ASSERT_EQ(holder->MoveGetFromGroup(scope.Instance(), kLinks, true, 0, out), 0);
  const struct Case {
    const char* what;
    bool given;
    bool escape;
    int result;
  } cases[] = {
      {"no guard", false, false, -1},
      {"no guard under Escape", false, true, 0},
      {"a guard switched off", true, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Under Escape a refused move answers 0 and shows no alert although nothing was moved, so 0
    // alone does not prove a move. The last case sets Escape back to false.
    simhost::SetEscape(c.escape);
    YrEntityHeplerMoveGuardPr* guard = c.given ? scope.Instance() : nullptr;
    if (c.given) {
      // The flag cannot go off while a is in flight, so a is taken out of the record first. This
      // case has to stay last, since the cases before it count on a being in flight.
      ASSERT_TRUE(Flights()->RemoveHandle(out));
      ASSERT_TRUE(Flights()->SetEnable(false));
    }
    const int touches = Touches();
    YrHandle got = YrInValidHandle();
    EXPECT_EQ(holder->MoveGetFromGroup(guard, kLinks, true, 0, got), c.result);
    EXPECT_EQ(holder->MoveGetFromValue(guard, kLink, true, got), c.result);
    EXPECT_EQ(got.index, kInvalidIndex);
    EXPECT_EQ(other->MoveInsertToGroup(guard, kLinks, true, 0, out), c.result);
    EXPECT_EQ(other->MovePushbackToGroup(guard, kLinks, true, out), c.result);
    EXPECT_EQ(other->MoveSetToValue(guard, kLink, true, out), c.result);
    // The same count of touches shows that the refusal comes before the locked write touches the
    // entity.
    EXPECT_EQ(Touches(), touches);
    EXPECT_EQ(Fields(), "b c | d || e | -1");
    // One line for each refused call, in call order: two gets on the first holder, then three puts
    // on the other.
    const Texts lines = {HolderLine(), HolderLine(), OtherLine(), OtherLine(), OtherLine()};
    EXPECT_EQ(Alerts(), c.escape ? Texts{} : lines);
  }
}

TEST_F(Moves, RefuseToSwitchTheGuardOffWhileAHandleIsInFlight) {
  YrHeplerMoveGuard guard;
  YrHandle out = YrInValidHandle();
  ASSERT_EQ(OpenHolder()->MoveGetFromValue(guard.Instance(), kLink, true, out), 0);
  EXPECT_FALSE(guard.Instance()->SetEnable(false));
  EXPECT_TRUE(guard.Instance()->GetEnable());
  // The get and the put go through accesses that live for one statement each. What is in flight is
  // kept by the shared record, not by the access that took it.
  ASSERT_EQ(OpenOther()->MoveSetToValue(guard.Instance(), kLink, true, out), 0);
  // With nothing in flight the flag can be switched off while the guard still lives, and from then
  // on a get is refused.
  EXPECT_TRUE(guard.Instance()->SetEnable(false));
  EXPECT_EQ(OpenHolder()->MoveGetFromGroup(guard.Instance(), kLinks, true, 0, out), -1);
  EXPECT_EQ(Fields(), "a b c | -1 || e | d");
  EXPECT_THAT(Alerts(), ElementsAre(HolderLine()));
}

TEST_F(Moves, GetNoIndexThatIsInFlightAlreadyAndLeaveItsElementWhereItIs) {
  // Replaces the starting fields of SetUp. The second holder is not set again here, so the test
  // stays with the first.
  Restart();
  List("aba");
  SetLink(Holder(), 'a');
  auto holder = OpenHolder();
  YrHeplerMoveGuard guard;
  YrHandle first = YrInValidHandle(), again = YrInValidHandle();
  ASSERT_EQ(holder->MoveGetFromGroup(guard.Instance(), kLinks, true, 0, first), 0);
  // Taking the first a from "a b a" leaves "b a", so position 1 is the second a. The record holds
  // an index once only, so this get is refused and the element stays, as does the link to a below.
  EXPECT_EQ(holder->MoveGetFromGroup(guard.Instance(), kLinks, true, 1, again), -1);
  // The out handle is written even when the get fails, so a caller has to go by the result and not
  // by the handle.
  EXPECT_EQ(again.index, Named('a')) << "the handle read is handed out all the same";
  EXPECT_EQ(holder->MoveGetFromValue(guard.Instance(), kLink, true, again), -1);
  EXPECT_EQ(Group() + " | " + LinkIn(Holder()), "b a | a");
  EXPECT_THAT(Alerts(), ElementsAre(HolderLine(), HolderLine()));

  ASSERT_EQ(holder->MovePushbackToGroup(guard.Instance(), kLinks, true, first), 0);
  EXPECT_EQ(Group(), "b a a");
  // Two elements and the link name a, which makes 3: the refused gets changed no count.
  EXPECT_EQ(Counts(), "a3 b1");
}

TEST_F(Moves, RefuseToGetFromAFieldThatHoldsNoSuchHandle) {
  auto holder = OpenHolder();
  YrHeplerMoveGuard guard;
  ASSERT_EQ(HolderStore().AddGroupFieldFilled<int>(30, 0, 2), 0);
  const struct Case {
    const char* what;
    bool group;
    std::uint32_t field;
    unsigned pos;
  } cases[] = {
      {"a position past the group", true, kLinks, 3},
      {"a group of ints", true, 30, 0},
      {"a group of a single handle", true, kLink, 0},
      {"a single handle of a group", false, kLinks, 0},
      {"a single int", false, kWeight, 0},
      {"no field", false, 99, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    YrHandle out = YrInValidHandle();
    EXPECT_EQ(c.group ? holder->MoveGetFromGroup(guard.Instance(), c.field, true, c.pos, out)
                      : holder->MoveGetFromValue(guard.Instance(), c.field, true, out),
              -1);
    // Switching off works only with nothing in flight, so its success proves that the failed get
    // left nothing behind. Switching on again readies the guard for the next case.
    EXPECT_TRUE(guard.Instance()->SetEnable(false) && guard.Instance()->SetEnable(true))
        << "nothing in flight";
    EXPECT_THAT(Alerts(), ElementsAre(HolderLine()));
  }
  EXPECT_EQ(Fields(), "a b c | d || e | -1");
}

// The store's own refusals show no "Db error" line; the handle stays in flight for a put that
// works.
TEST_F(Moves, KeepAHandleInFlightWhenItsPutIsRefused) {
  auto holder = OpenHolder(), other = OpenOther();
  YrHeplerMoveGuard guard;
  YrEntityHeplerMoveGuardPr* flights = guard.Instance();
  YrHandle b = YrInValidHandle();
  // b stays in flight through the whole table: each case refuses it in another way and the next
  // one tries with the same handle.
  ASSERT_EQ(holder->MoveGetFromGroup(flights, kLinks, true, 1, b), 0);
  const struct Case {
    const char* what;
    std::function<int()> put;
    Texts alerts;
  } cases[] = {
      {"a handle not in flight",
       [&] { return other->MovePushbackToGroup(flights, kLinks, true, H('a')); },
       {OtherLine()}},
      {"before a position past the group",
       [&] { return other->MoveInsertToGroup(flights, kLinks, true, 1, b); },
       {}},
      {"into a single handle as a group",
       [&] { return other->MovePushbackToGroup(flights, kLink, true, b); },
       {"error cae db"}},
      {"into an int as a group",
       [&] { return other->MoveInsertToGroup(flights, kWeight, true, 0, b); },
       {"error cae db"}},
      {"into a link that names an object",
       [&] { return holder->MoveSetToValue(flights, kLink, true, b); },
       {HolderLine()}},
      {"into a group as a link",
       [&] { return other->MoveSetToValue(flights, kLinks, true, b); },
       {OtherLine()}},
      {"into an int as a link",
       [&] { return other->MoveSetToValue(flights, kWeight, true, b); },
       {OtherLine()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.put(), -1);
    EXPECT_TRUE(InFlight('b'));
    EXPECT_EQ(Fields(), "a c | d || e | -1");
    EXPECT_EQ(Alerts(), c.alerts);
  }
  EXPECT_EQ(other->MoveInsertToGroup(flights, kLinks, true, 0, b), 0);
  // The put above ended the flight of b, so the same handle is refused now and the second holder's
  // line is the only alert.
  EXPECT_EQ(other->MoveInsertToGroup(flights, kLinks, true, 0, b), -1) << "put once only";
  EXPECT_EQ(Fields(), "a c | d || b e | -1");
  EXPECT_EQ(Counts(), "a1 b1 c1 d1 e1");
  EXPECT_THAT(Alerts(), ElementsAre(OtherLine()));
}

TEST_F(Moves, RefuseWhileTheEntityIsLockedOrPerceiversAreToldOrTheTouchFails) {
  auto holder = OpenHolder();
  YrHeplerMoveGuard guard;
  YrHandle a = YrInValidHandle();
  ASSERT_EQ(holder->MoveGetFromGroup(guard.Instance(), kLinks, true, 0, a), 0);
  // Neither the get of b nor the put of a goes through.
  std::vector<int> results;
  // One get and one put on the same holder, run in each situation below. The results are kept and
  // judged later, because the second situation calls this from inside a perceiver.
  const auto try_both = [&] {
    YrHandle b = YrInValidHandle();
    results = {holder->MoveGetFromGroup(guard.Instance(), kLinks, true, 0, b),
               holder->MovePushbackToGroup(guard.Instance(), kLinks, true, a)};
  };
  const auto expect_refused = [&] {
    EXPECT_THAT(results, ElementsAre(-1, -1));
    EXPECT_EQ(Fields(), "b c | d || e | -1");
    EXPECT_TRUE(InFlight('a'));
    EXPECT_FALSE(InFlight('b'));
    EXPECT_THAT(Alerts(), ElementsAre(HolderLine(), HolderLine()));
  };
  {
    SCOPED_TRACE("locked");
    YrTryMutex& mutex = Holder()->GetData()->GetMutex();
    // The test holds the entity's mutex itself, so the moves cannot take it and have to answer -1
    // without waiting.
    ASSERT_TRUE(mutex.try_lock());
    try_both();
    mutex.unlock();
    expect_refused();
  }
  {
    SCOPED_TRACE("while another entity's perceivers are told");
    Watcher watcher;
    ASSERT_EQ(AddPerceiver(kListed.module, kListed.type, &watcher), 0);
    // The watcher is registered for another type and is called by the write to z. The holder is
    // not locked then, and its moves are refused all the same.
    watcher.reaction = [&](Access*) { try_both(); };
    ASSERT_EQ(Open(Named('z'))->SetValid(true), 0);
    DelPerceiver(&watcher);
    expect_refused();
  }
  {
    SCOPED_TRACE("a failed touch");
    holder.reset();  // Else the change set is open, and the host is not touched again.
    YrHandle b = YrInValidHandle();
    // Each failure is armed for one touch, so it is armed again for the put. Each move opens the
    // holder anew for the reason given above.
    simhost::FailCall(Call::kTouch);
    results = {OpenHolder()->MoveGetFromGroup(guard.Instance(), kLinks, true, 0, b)};
    simhost::FailCall(Call::kTouch);
    results.push_back(OpenHolder()->MovePushbackToGroup(guard.Instance(), kLinks, true, a));
    expect_refused();
  }
  holder = OpenHolder();
  // After all the refusals a is still in flight and can be placed: position 1 of "b c" gives "b a
  // c".
  ASSERT_EQ(holder->MoveInsertToGroup(guard.Instance(), kLinks, true, 1, a), 0);
  EXPECT_EQ(Fields(), "b a c | d || e | -1");
  EXPECT_EQ(Counts(), "a1 b1 c1 d1 e1 z0");
}

TEST_F(Moves, TakeTheInvalidIndexOutOfAnEmptyLinkAndPutItBackWithoutAWrite) {
  auto holder = OpenHolder(), other = OpenOther();
  YrHeplerMoveGuard guard;
  // Starts with index 0, so that the invalid index found after the get must have been written by
  // it.
  YrHandle none = YrIdxToHandle(0);
  ASSERT_EQ(other->MoveGetFromValue(guard.Instance(), kLink, true, none), 0);
  EXPECT_EQ(std::vector<std::int32_t>({none.index, none.field, none.owner}),
            std::vector<std::int32_t>({kInvalidIndex, kLink, Other()->GetIdx()}));
  EXPECT_TRUE(InFlight(kInvalidIndex));
  // The invalid index takes its place in the record like any other, so only one empty link can be
  // taken at a time.
  EXPECT_EQ(other->MoveGetFromValue(guard.Instance(), kLink, true, none), -1)
      << "the invalid index is in flight";
  // The first holder's link names d, and even the invalid index may not be put over it.
  EXPECT_EQ(holder->MoveSetToValue(guard.Instance(), kLink, true, none), -1);
  const int touches = Touches();
  EXPECT_EQ(other->MoveSetToValue(guard.Instance(), kLink, true, none), 0);
  EXPECT_FALSE(InFlight(kInvalidIndex));
  EXPECT_EQ(Touches(), touches + 1) << "the locked write's own touch alone";
  EXPECT_EQ(Fields(), "a b c | d || e | -1");
  EXPECT_THAT(Alerts(), ElementsAre(OtherLine(), HolderLine()));
}

// What a move took out and no move put back is in no field: its reference goes, as a field that
// let go of it would give it back. A handle that the module put in flight itself is only dropped.
TEST_F(Moves, GiveBackAtTheGuardsEndTheHandlesThatNoMovePutBack) {
  // Gives a a second field, so that giving back one reference leaves a at 1 and the object alive.
  ListIn(Other(), "a");
  auto holder = OpenHolder();
  {
    YrHeplerMoveGuard guard;
    YrHandle out = YrInValidHandle();
    ASSERT_EQ(holder->MoveGetFromGroup(guard.Instance(), kLinks, true, 0, out), 0);
    // Position 0 again: the group has closed up to "b c". The handle variable is overwritten by
    // each get, which loses nothing, as the guard's end works from the record.
    ASSERT_EQ(holder->MoveGetFromGroup(guard.Instance(), kLinks, true, 0, out), 0);
    ASSERT_EQ(holder->MoveGetFromValue(guard.Instance(), kLink, true, out), 0);
    ASSERT_EQ(holder->MovePushbackToGroup(guard.Instance(), kLinks, true, H('b')), 0);
    ASSERT_TRUE(guard.Instance()->AddHandle(H('c')));
    // The references of a and d are still counted while they are in flight; they go only when the
    // guard ends.
    EXPECT_EQ(Counts(), "a2 b1 c1 d1 e1");
  }
  EXPECT_EQ(Fields(), "c b | -1 || e a | -1");
  // a falls from 2 to 1 and d from 1 to nothing, so its object is gone. c keeps its 1, because the
  // module added it directly and the group still names it.
  EXPECT_EQ(Counts(), "a1 b1 c1 d- e1");
  EXPECT_FALSE(Flights()->GetEnable());
  EXPECT_FALSE(InFlight('a') || InFlight('c') || InFlight('d'));
  EXPECT_THAT(Alerts(), IsEmpty());
}

TEST_F(Moves, KeepAHandleWhoseReleaseIsRefusedInFlightForTheNextGuard) {
  auto holder = OpenHolder();
  YrHandle a = YrInValidHandle();
  {
    YrHeplerMoveGuard guard;
    ASSERT_EQ(holder->MoveGetFromGroup(guard.Instance(), kLinks, true, 0, a), 0);
    // Armed as the last step in the scope, so the touch that fails is the one made by the release
    // in the guard's destructor.
    simhost::FailCall(Call::kTouch);
  }
  EXPECT_THAT(Alerts(), ElementsAre(ListedError(a.index)));
  // A refused release leaves a in flight, and the flag cannot go off while something is. The
  // reference is kept as well, so nothing is lost.
  EXPECT_TRUE(Flights()->GetEnable());
  EXPECT_TRUE(InFlight('a'));
  EXPECT_EQ(Counts(), "a1 b1 c1 d1 e1");
  {
    // This guard finds the flag on already and still switches it off at its end, unlike an inner
    // guard. What counts is being the last guard, not the flag it found.
    YrHeplerMoveGuard guard;
    ASSERT_EQ(holder->MovePushbackToGroup(guard.Instance(), kLinks, true, a), 0);
  }
  EXPECT_FALSE(Flights()->GetEnable());
  EXPECT_EQ(Fields(), "b c a | d || e | -1");
  EXPECT_EQ(Counts(), "a1 b1 c1 d1 e1");
}

TEST_F(Moves, DropAtTheGuardsEndAHandleWhoseObjectIsGone) {
  const int face = simhost::AddHostObject("face");
  // Pushed straight into the store as the fourth element, hence position 3 below.
  HolderStore().PushbackGroup<YrHandle>(kLinks, face);
  auto holder = OpenHolder();
  {
    YrHeplerMoveGuard guard;
    YrHandle out = YrInValidHandle();
    ASSERT_EQ(holder->MoveGetFromGroup(guard.Instance(), kLinks, true, 3, out), 0);
    ASSERT_EQ(out.index, face);
    simhost::DeleteObject(face);
  }
  EXPECT_THAT(Alerts(), ElementsAre(NoEntityError(face)));
  // An object that no longer exists has no reference to give back. Its index is reported and
  // dropped, not kept for a later guard, or the flag would stay on.
  EXPECT_FALSE(Flights()->GetEnable());
  EXPECT_FALSE(InFlight(face));
}

TEST_F(Moves, KeepAnEnclosingGuardsHandlesInFlightWhenAnInnerGuardEnds) {
  auto holder = OpenHolder(), other = OpenOther();
  YrHeplerMoveGuard outer;
  YrHandle a = YrInValidHandle();
  ASSERT_EQ(holder->MoveGetFromGroup(outer.Instance(), kLinks, true, 0, a), 0);
  {
    // An inner guard shares the record of the outer one. Its end must not release a, which the
    // outer scope is still going to put somewhere.
    YrHeplerMoveGuard inner;
    EXPECT_EQ(inner.Instance(), outer.Instance());
  }
  EXPECT_TRUE(InFlight('a'));
  EXPECT_EQ(Counts(), "a1 b1 c1 d1 e1");
  EXPECT_EQ(other->MovePushbackToGroup(outer.Instance(), kLinks, true, a), 0);
  EXPECT_EQ(Fields(), "b c | d || e a | -1");
  EXPECT_THAT(Alerts(), IsEmpty());
}

}  // namespace
}  // namespace TALVOR::KIVAN::DB::detail
