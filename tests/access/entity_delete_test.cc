/*
 * Checks Delete on an access object, which either removes the entity or gives back one reference,
 * depending on its count and flags. A handle read from an owner's field also names that owner and
 * field, and Delete then takes the index out of the field; a handle made from a bare index leaves
 * the fields that hold it alone. Most tests therefore compare three things afterwards: the
 * target's count, the owner's field and the alerts. Later tests let the host fail at a chosen
 * call, or let a perceiver act while the deletion is being announced.
 */
#include "support/access_test.h"

namespace TALVOR::KIVAN::DB::detail {

namespace {

class EntityDelete : public AccessTest {
 protected:
  // A stored holder with that refer count, referable as its type says.
  static int Referenced(std::uint32_t count) {
    YrObjEntity* entity = StoredEntity(kHolder);
    entity->GetData()->WriteRefCount(count);
    entity->GetData()->GetChangeState().ResetCopies();
    return entity->GetIdx();
  }

  // The access object opened on the handle that the owner's field gives out, as a module reads it.
  static std::unique_ptr<Access> OpenFrom(int owner, std::uint32_t field, bool external = true) {
    YrHandle handle = YrInValidHandle();
    EXPECT_EQ(Open(owner)->Read(field, external, handle), 0);
    return std::make_unique<Access>(handle);
  }

  // Makes the next object of the part the one with that index.
  static void SkipTo(int index) {
    while (simhost::AddHostObject() < index - 1) {
    }
  }

  // As Show, with "T" for the target.
  static std::string Marked(const YrFieldStore& store, std::uint32_t field, int target) {
    const auto mark = [target](int index) {
      return index == target ? "T"s : std::to_string(index);
    };
    if (const auto value = ValueOf<YrHandle>(store, field)) return mark(*value);
    const auto group = GroupOf<YrHandle>(store, field);
    if (!group) return "-";
    std::string text;
    for (int index : *group) text += (text.empty() ? "" : " ") + mark(index);
    return "[" + text + "]";
  }

  static std::string Text(YrData<char> bytes) { return std::string(bytes.data, bytes.size); }

  static YrFieldStore StoreOf(int index, bool external) {
    YrObjEntity* entity = nullptr;
    EXPECT_TRUE(GetEntityObj(index, &entity));
    return entity->GetData()->SelectStore(external);
  }
};

// A count of 0 or owned is deleted whatever the flags, and 2 always drops to 1. Only 1 depends on
// the flags: a referable entity goes, while for the others the call is refused and the count stays
// 1.
TEST_F(EntityDelete, DeletesAtTheLastReferenceAndElseGivesOneReferenceBack) {
  // The net delete refuses a count of 1 that no referable flag explains.
  const struct Case {
    const char* what;
    std::uint32_t flags;
    const char* after[4];  // For the counts below.
  } cases[] = {
      {"referable", kReferable, {"deleted", "deleted", "1", "deleted"}},
      {"globally referable", kGlobalReferable | kCopyable, {"deleted", "deleted", "1", "deleted"}},
      {"copyable only", kCopyable, {"deleted", "refused", "1", "deleted"}},
      {"none", kEnabled | kValid, {"deleted", "refused", "1", "deleted"}},
  };
  const std::uint32_t counts[] = {0, 1, 2, kOwned};
  for (const Case& c : cases) {
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(counts[i]));
      const int index = Target(c.flags, counts[i])->GetIdx();
      auto access = Open(index);
      const bool done = access->Delete() == 0;
      EXPECT_EQ(done ? CountOf(index) : "refused", c.after[i]);
      if (done) {
        // The access object lets go of its handle only when the entity is really gone; after a
        // lowered count it stays open on the same index.
        EXPECT_EQ(access->Handle().index, CountOf(index) == "deleted" ? -1 : index);
        EXPECT_THAT(Alerts(), IsEmpty());
      } else {
        EXPECT_EQ(CountOf(index), std::to_string(counts[i]));
        EXPECT_EQ(access->Handle().index, index) << "still open";
        EXPECT_THAT(Alerts(), ElementsAre(ListedError(index)));
      }
    }
  }
}

TEST_F(EntityDelete, ReportsAnyCallOnceTheEntityIsGone) {
  const int index = Target(kReferable, 1)->GetIdx();
  auto access = Open(index);
  ASSERT_EQ(access->Delete(), 0);
  EXPECT_EQ(access->Write(kWeight, true, 8), -1);
  EXPECT_EQ(access->Delete(), -1);
  EXPECT_THAT(Alerts(), ElementsAre(ListedError(index), NoEntityError(-1), ListedError(-1)));
}

TEST_F(EntityDelete, KeepsAResultThatIsStillReferencedAndSaysSo) {
  YrRegisterHelper type;
  type.SetModule(0);
  type.SetType(41);
  type.SetVersion(1);
  type.SetReferable(true);
  ASSERT_TRUE(type.Register());
  // The alert is compared as literal text with the index in it, so the entity has to be number 12.
  SkipTo(12);
  YrObjEntity* result = StoredEntity({0, 41});
  ASSERT_EQ(result->GetIdx(), 12);
  // A referable entity of another type would go from 2 to 1 here. This type is refused instead,
  // and its count stays 2.
  result->GetData()->WriteRefCount(2);
  auto access = Open(result);
  EXPECT_EQ(access->Delete(), -1);
  EXPECT_THAT(Alerts(),
              ElementsAre("Db error: index = 12, module = 0(V_MODULE_CAE), type = 41(T_RESULT)"));
  simhost::SetEscape(true);
  // Under Escape the 0 does not mean that anything was deleted, which is why the count is read
  // afterwards.
  EXPECT_EQ(access->Delete(), 0) << "the report's answer";
  simhost::SetEscape(false);
  EXPECT_EQ(CountOf(12), "2");
  EXPECT_THAT(Alerts(), IsEmpty());

  result->GetData()->WriteRefCount(1);
  EXPECT_EQ(access->Delete(), 0) << "at its last reference a result goes";
  EXPECT_EQ(CountOf(12), "deleted");
}

TEST_F(EntityDelete, DropsTheIndexFromTheFieldThatTheHandleWasReadFromAndKeepsTheBytesReadBefore) {
  const int target = Referenced(1);
  SkipTo(7);
  const int owner = HolderOf(target)->GetIdx();
  ASSERT_EQ(owner, 7);
  const int elsewhere = HolderOf(target)->GetIdx();  // Uncounted: the handle names owner 7.
  auto access = OpenFrom(owner, kLink);
  ASSERT_EQ(access->Handle().field, 5);
  YrData<char> text{};
  ASSERT_EQ(access->Read(kText, true, text), 0);

  EXPECT_EQ(access->Delete(), 0);
  EXPECT_EQ(CountOf(target), "deleted");
  EXPECT_EQ(Show(StoreOf(owner, true), kLink), "-1");
  EXPECT_EQ(Show(StoreOf(elsewhere, true), kLink), std::to_string(target)) << "not its field";
  // The bytes were read from the entity that is now deleted, so the access object has to keep them
  // alive while it exists.
  EXPECT_EQ(Text(text), "abc");
  EXPECT_THAT(Alerts(), IsEmpty());

  const int bare = Referenced(1), holder = HolderOf(bare)->GetIdx();
  const int touches = Touches();
  EXPECT_EQ(Open(bare)->Delete(), 0);
  // One touch more, and not two, shows that no owner was touched: a handle made from the index
  // alone names none.
  EXPECT_EQ(Touches(), touches + 1) << "the deleted entity alone";
  EXPECT_EQ(Show(StoreOf(holder, true), kLink), std::to_string(bare));
}

// Before, the field kept the index after the count was lowered, and its next release gave the
// same reference back a second time: the entity went while another field still held it.
TEST_F(EntityDelete, GivesBackTheReferenceOfItsFieldSoThatTheFieldCannotGiveItBackAgain) {
  const int target = Referenced(0);
  const int first = StoredEntity(kHolder)->GetIdx(), second = StoredEntity(kHolder)->GetIdx();
  // The two writes take the count from 0 to 2. Delete through the first field makes it 1 and sets
  // that field to -1, so writing -1 there again releases nothing. Only the second field's release
  // brings it to 0, and the entity goes.
  ASSERT_EQ(Open(first)->Write(kLink, true, YrIdxToHandle(target)), 0);
  ASSERT_EQ(Open(second)->Write(kLink, true, YrIdxToHandle(target)), 0);
  auto access = OpenFrom(first, kLink);
  YrData<char> text{};
  ASSERT_EQ(access->Read(kText, true, text), 0);

  EXPECT_EQ(access->Delete(), 0);
  EXPECT_EQ(CountOf(target), "1");
  EXPECT_EQ(Show(StoreOf(first, true), kLink), "-1");
  EXPECT_EQ(Open(first)->Write(kLink, true, YrIdxToHandle(-1)), 0);
  EXPECT_EQ(CountOf(target), "1") << "the field holds no reference any more";
  EXPECT_EQ(Text(text), "abc");
  EXPECT_EQ(Open(second)->Write(kLink, true, YrIdxToHandle(-1)), 0);
  EXPECT_EQ(CountOf(target), "deleted");
  EXPECT_THAT(Alerts(), IsEmpty());
}

// A handle names its field by id alone, and both stores of the owner may have a field of that id.
TEST_F(EntityDelete, DropsTheIndexFromTheStoreWhoseFieldHoldsIt) {
  const struct Case {
    const char* what;
    std::uint32_t field;
    std::vector<int> external, internal;  // What each store's field holds; 1 for the target.
    // A single field is set to -1, while a group loses the element: [-1 T T] becomes [-1 T]. When
    // both stores hold the target, the external one is cleared and the internal one keeps it.
    const char* after;                    // Both fields afterwards, "T" for the target.
  } cases[] = {
      {"external", kLink, {1}, {-1}, "-1 -1"},
      {"internal", kLink, {-1}, {1}, "-1 -1"},
      {"both, the external one", kLink, {1}, {1}, "-1 T"},
      {"a handle group, its first equal element", kLinks, {-1, 1, 1}, {}, "[-1 T] -"},
      {"neither", kLink, {-1}, {-1}, "-1 -1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int target = Referenced(2);
    YrObjEntity* owner = StoredEntity(kHolder);
    // The table is written before the target exists, so 1 is replaced by its index here; -1 stays
    // as it is.
    const auto held = [target](int marker) { return marker == 1 ? target : marker; };
    YrFieldStore external = owner->GetData()->SelectStore(true);
    YrFieldStore internal = owner->GetData()->SelectStore(false);
    if (c.field == kLinks) {
      for (int marker : c.external) external.PushbackGroup<YrHandle>(kLinks, held(marker));
    } else {
      external.Write<YrHandle>(kLink, held(c.external[0]));
      // The internal store has no kLink of its own, so the field is added there, while the
      // external one is merely written.
      internal.AddField<YrHandle>(kLink, held(c.internal[0]));
    }
    owner->GetData()->GetChangeState().ResetCopies();
    // Built by hand, since the handle names the owner and field even in the case where neither
    // store's field holds the target.
    Access access(YrHandle{target, -1, static_cast<int>(c.field), owner->GetIdx()});

    // With the target in neither field there is no reference to give back, so the call fails and
    // the count stays 2.
    const bool holds = std::string(c.what) != "neither";
    EXPECT_EQ(access.Delete(), holds ? 0 : -1);
    EXPECT_EQ(CountOf(target), holds ? "1" : "2");
    EXPECT_EQ(Marked(external, c.field, target) + " " + Marked(internal, c.field, target), c.after);
    if (holds) {
      EXPECT_THAT(Alerts(), IsEmpty());
    } else {
      EXPECT_THAT(Alerts(), ElementsAre(HolderError(target))) << "its reference went already";
    }
  }
}

TEST_F(EntityDelete, ReportsWhatTheHostRefusesAndKeepsWhatIsLeft) {
  const struct Case {
    const char* what;
    std::uint32_t count;
    Call failing;
    // Which call of that kind fails, counted from when the failure is set up: the first touch in
    // Delete is the entity's, the second the owner's.
    int nth;
    // When the owner's touch fails at a count of 2, the count is 2 again afterwards, so the field
    // and the count still agree.
    const char* count_after;
    const char* link_after;  // "T" while the owner still holds the target.
  } cases[] = {
      {"its touch", 1, Call::kTouch, 1, "1", "T"},
      {"the net delete", 1, Call::kNetDelete, 1, "1", "T"},
      {"the owner's touch, at a lower count", 2, Call::kTouch, 2, "2", "T"},
      // The entity is gone by then; the field keeps an index that names nothing.
      {"the owner's touch, after the delete", 1, Call::kTouch, 2, "deleted", "T"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int target = Referenced(c.count);
    YrObjEntity* owner = HolderOf(target);
    auto access = OpenFrom(owner->GetIdx(), kLink);
    // Set up after the owner was filled and the handle read, so that the calls counted are those
    // of Delete alone.
    simhost::FailCall(c.failing, c.nth);
    EXPECT_EQ(access->Delete(), -1);
    EXPECT_THAT(Alerts(), ElementsAre(HolderError(target)));
    EXPECT_EQ(CountOf(target), c.count_after);
    EXPECT_EQ(Show(owner->GetData()->SelectStore(true), kLink),
              c.link_after == "T"s ? std::to_string(target) : c.link_after);
  }
}

TEST_F(EntityDelete, TellsThePerceiversAndReportsAnEntityThatWasNeverSaved) {
  Watcher watcher;
  ASSERT_EQ(AddPerceiver(kListed.module, kListed.type, &watcher), 0);
  Access access(kListed.module, kListed.type, 3);
  EXPECT_EQ(access.Delete(), -1);
  EXPECT_THAT(Alerts(), ElementsAre(ListedError(-1)));
  // The perceivers are told before Delete finds that there is no stored entity, hence the entry
  // with index -1.
  EXPECT_THAT(watcher.log, ElementsAre("change 1/10 #-1"));
  EXPECT_EQ(access.Write(kWeight, true, 8), 0) << "nothing was deleted";
  DelPerceiver(&watcher);
}

TEST_F(EntityDelete, ReportsAnEntityThatAPerceiverDeletedMeanwhile) {
  Watcher watcher;
  ASSERT_EQ(AddPerceiver(kListed.module, kListed.type, &watcher), 0);
  const int index = Target(kReferable, 1)->GetIdx();
  auto access = Open(index);
  // Runs while Delete is announcing itself. A referable entity at count 1 would otherwise be
  // deleted with success, so the -1 shows that the entity is looked for again after the perceivers
  // return.
  watcher.reaction = [index](Access*) { simhost::DeleteObject(index); };
  EXPECT_EQ(access->Delete(), -1);
  EXPECT_THAT(Alerts(), ElementsAre(ListedError(index)));
  DelPerceiver(&watcher);
}

TEST_F(EntityDelete, RunsInsideAnotherEntitysWriteWithoutALock) {
  Watcher watcher;
  // Watches the writer's type and not that of the doomed entity, so the nested deletion does not
  // set off the reaction again.
  ASSERT_EQ(AddPerceiver(kHolder.module, kHolder.type, &watcher), 0);
  const int doomed = Target(kReferable, 1)->GetIdx();
  auto writer = Open(StoredEntity(kHolder));
  int deleted = -1;
  // The outer write is still being announced at this point. A byte edit on another entity is
  // refused in that state, but a deletion goes through.
  watcher.reaction = [&](Access*) { deleted = Open(doomed)->Delete(); };
  EXPECT_EQ(writer->Write(kWeight, true, 8), 0);
  EXPECT_EQ(deleted, 0);
  EXPECT_EQ(CountOf(doomed), "deleted");
  DelPerceiver(&watcher);
}

}  // namespace
}  // namespace TALVOR::KIVAN::DB::detail
