/*
 * Tests quotes: stored objects that name a target in field 0, while an internal field of the
 * target names the quote back. Save stores the object and writes the back-reference, IsValid asks
 * whether both sides agree, and Clean cuts the link from both sides. A cross quote also holds, in
 * field 1, a counted reference to the task quote of its task. Most tests run the same steps over a
 * table of the three kinds, through a wrapper that hides their different classes. The later ones
 * cover refused writes, cross quotes and their tasks, undo, and a part written and read back.
 */
#include "yrdb/quotes.h"

#include <cstdio>
#include <random>
#include <type_traits>

#include "host/object_store.h"
#include "support/task_test.h"
#include "yrdb/property_builder.h"
#include "yrdb/quote_pr.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

// Registered referable, with kWeight = 7 and the internal field 9 that a local quote needs.
constexpr EntityType kQuoted = {1, 13};
constexpr std::uint32_t kLocalBack = 9;

// A quote of any kind, through the members that every kind has.
class AnyQuote {
 public:
  virtual ~AnyQuote() = default;
  virtual YrHandle Target() const = 0;
  virtual YrHandle Handle() const = 0;
  virtual bool IsValid() const = 0;
  virtual YrHandle Save() = 0;
  virtual void Clean() = 0;
};

template <typename Quote>
class QuoteOf : public AnyQuote {
 public:
  // The number of arguments chooses the constructor of the quote: one handle opens a stored quote,
  // two arguments make a new one for a target.
  template <typename... Args>
  explicit QuoteOf(Args... args) : quote_(args...) {}

  YrHandle Target() const override {
    // A task quote answers its target with Task(), the others with Entity(). The branch has to be
    // decided at compile time, since a class need not have the member that the other branch calls.
    if constexpr (std::is_same_v<Quote, YrDbTaskQuote>) {
      return quote_.Task();
    } else {
      return quote_.Entity();
    }
  }
  YrHandle Handle() const override { return quote_.Handle(); }
  bool IsValid() const override { return quote_.IsValid(); }
  YrHandle Save() override { return quote_.Save(); }
  void Clean() override { quote_.Clean(); }

 private:
  Quote quote_;
};

// What differs between the kinds, so that a test can loop over them without a branch of its own
// for each expected value.
struct Kind {
  const char* name;
  std::uint32_t type;
  std::uint32_t back_field;    // Of the target, internal.
  bool under_root;             // Else in the active task.
  std::uint32_t global_marks;  // The flag bits 0x84 of the stored quote.
};

// The order matters: some tests pick a kind by its position, 0 for the task quote, 1 for the cross
// quote and 2 for the local quote.
const Kind kKinds[] = {
    {"task quote", kTaskQuoteType, 7, true, 0x84},
    {"cross quote", kCrossQuoteType, 8, true, 0x84},
    {"local quote", kLocalQuoteType, kLocalBack, false, 0},
};

class Quotes : public TaskTest {
 protected:
  // Registers the target type before an entity of it is made, and gives it the internal field 9
  // with the default -1. The task is saved as the active one because local quotes are stored in
  // the active task.
  void SetUp() override {
    TaskTest::SetUp();
    YrRegisterHelper quoted;
    quoted.SetModule(kQuoted.module);
    quoted.SetType(kQuoted.type);
    quoted.SetVersion(3);
    quoted.SetName("quoted");
    quoted.SetReferable(true);
    quoted.AddField(kWeight, 7);
    ASSERT_TRUE(quoted.Register());
    YrPropertyBuilder properties(kQuoted.module, kQuoted.type);
    properties.AddField(kLocalBack, -1);
    ASSERT_EQ(properties.Buid(), 0);
    task_ = SavedTask(/*active=*/true);
  }

  // A task for a task quote, an entity of kQuoted for the others.
  static int NewTarget(const Kind& kind) {
    return kind.type == kTaskQuoteType ? SavedTask() : StoredEntity(kQuoted)->GetIdx();
  }

  // A new quote for the target; a cross quote within the active task.
  std::unique_ptr<AnyQuote> NewQuote(const Kind& kind, int target) const {
    // The three kinds take the target as their first argument; only the cross quote needs the task
    // as its second.
    const YrHandle handle = YrIdxToHandle(target);
    if (kind.type == kTaskQuoteType) return std::make_unique<QuoteOf<YrDbTaskQuote>>(handle, 0);
    if (kind.type == kCrossQuoteType) {
      return std::make_unique<QuoteOf<YrDbCrossQuotePr>>(handle, YrIdxToHandle(task_));
    }
    return std::make_unique<QuoteOf<YrDbLocalQuotePr>>(handle, 0);
  }

  static std::unique_ptr<AnyQuote> OpenQuote(const Kind& kind, YrHandle quote) {
    if (kind.type == kTaskQuoteType) return std::make_unique<QuoteOf<YrDbTaskQuote>>(quote);
    if (kind.type == kCrossQuoteType) return std::make_unique<QuoteOf<YrDbCrossQuotePr>>(quote);
    return std::make_unique<QuoteOf<YrDbLocalQuotePr>>(quote);
  }

  // A stored quote for a new target; "target" is set to that target.
  int SavedQuote(const Kind& kind, int& target) const {
    target = NewTarget(kind);
    // The quote made here lives for this statement only, so what the caller gets is the index of
    // the stored object and no open quote.
    const int saved = NewQuote(kind, target)->Save().index;
    EXPECT_TRUE(IsValidIndex(saved));
    return saved;
  }

  // Answers null for an index that names no entity. The helpers below use the result unchecked, so
  // they need an index that still names one.
  static YrEntityData* EntityData(int index) {
    YrObjEntity* entity = nullptr;
    return GetEntityObj(index, &entity) ? entity->GetData() : nullptr;
  }

  static YrFieldStore BackStore(const Kind& kind, int target) {
    return kind.type == kTaskQuoteType ? TaskData(target)->SelectStore(false)
                                       : EntityData(target)->SelectStore(false);
  }
  // The target's back-reference, "-" when it has none.
  static std::string BackOf(const Kind& kind, int target) {
    // "-" means that the field does not exist, "-1" that it exists and names nothing. A new target
    // shows "-" for the cross quote's field 8, which the first Save adds, and "-1" for the fields
    // of the other kinds.
    return Show(BackStore(kind, target), kind.back_field);
  }
  static void SetBack(const Kind& kind, int target, int quote) {
    // A new target has no field 8 yet, and this write has to work for it too.
    ASSERT_EQ(BackStore(kind, target).AutoWrite<int>(kind.back_field, quote), 0);
  }

  // A field of the quote itself: 0 its target, 1 a cross quote's task quote.
  static std::string QuoteField(int quote, std::uint32_t field) {
    return Show(EntityData(quote)->SelectStore(true), field);
  }

  static std::string Index(int index) { return std::to_string(index); }
  static std::vector<int> Words(YrHandle h) { return {h.index, h.reserved, h.field, h.owner}; }
  // The handle of a stored quote carries its index alone; the reserved word, the field and the
  // owner are -1.
  static std::vector<int> Stored(int index) { return {index, -1, -1, -1}; }

  // Also counts objects that are not stored yet, so it shows when an unsaved quote's object is
  // made and destroyed.
  static std::size_t Objects() { return YrObjectStore::GetInstance().Size(); }

  int task_ = kInvalidIndex;  // The active task.
};

TEST_F(Quotes, SaveStoresTheQuoteWhereItsTypeSaysAndTheTargetNamesItBack) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    const int target = NewTarget(kind);
    const std::unique_ptr<AnyQuote> quote = NewQuote(kind, target);
    EXPECT_EQ(quote->Target().index, target);
    EXPECT_TRUE(quote->IsValid()) << "the new quote and the target both say -1";

    const YrHandle saved = quote->Save();
    ASSERT_TRUE(IsValidIndex(saved.index));
    EXPECT_EQ(Words(saved), Stored(saved.index));
    EXPECT_EQ(quote->Handle().index, saved.index);
    EXPECT_EQ(BackOf(kind, target), Index(saved.index));
    EXPECT_EQ(QuoteField(saved.index, 0), Index(target));
    EXPECT_TRUE(quote->IsValid());

    const YrEntityData* data = EntityData(saved.index);
    EXPECT_EQ(data->Header().Module(), kBaseModule);
    EXPECT_EQ(data->Header().Type(), kind.type);
    // Only the bits of 0x84 are compared. The kinds stored under the root have both set, the local
    // quote has neither.
    EXPECT_EQ(data->ReadFlags() & 0x84, kind.global_marks);
    const EntityType type = {kBaseModule, kind.type};
    EXPECT_THAT(ListOf(kind.under_root ? RootData() : TaskData(task_), type),
                ElementsAre(saved.index));
    // The root's list holds a counted reference to its quotes, while the task's list does not
    // count, so a new local quote has 0.
    EXPECT_EQ(CountOf(saved.index), kind.under_root ? "1" : "0");
  }
  EXPECT_THAT(Alerts(), IsEmpty());
}

TEST_F(Quotes, SecondSaveForTheSameTargetGivesTheFirstAndDestroysItsOwnObject) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    int target = kInvalidIndex;
    const int first = SavedQuote(kind, target);
    const std::size_t objects = Objects();
    const int blocks = BlockCreations();

    // Making a quote creates its object at once, without asking whether the target has a quote
    // already. Save finds the first one through the back-reference, takes it over and destroys the
    // new object before a block is made for it.
    const std::unique_ptr<AnyQuote> second = NewQuote(kind, target);
    EXPECT_EQ(Objects(), objects + 1);
    EXPECT_EQ(Words(second->Save()), Stored(first));
    EXPECT_EQ(Objects(), objects) << "the second quote's own object is gone";
    EXPECT_EQ(BlockCreations(), blocks);
    EXPECT_EQ(Words(second->Handle()), Stored(first));
    // From here on the second quote works on the first one's stored object, so its target and its
    // validity are those of the first.
    EXPECT_EQ(second->Target().index, target);
    EXPECT_TRUE(second->IsValid());
    EXPECT_EQ(BackOf(kind, target), Index(first));

    EXPECT_EQ(OpenQuote(kind, YrIdxToHandle(first))->Save().index, first)
        << "a stored quote that its target names gives its handle";
  }
  EXPECT_THAT(Alerts(), IsEmpty());
}

TEST_F(Quotes, AreValidOnlyWhileTheirTargetNamesThemBack) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    int target = kInvalidIndex;
    const int saved = SavedQuote(kind, target);
    const std::unique_ptr<AnyQuote> opened = OpenQuote(kind, YrIdxToHandle(saved));
    EXPECT_TRUE(opened->IsValid());
    // Nothing needs to exist at that index: it is enough that the target names a number other than
    // the quote's own.
    SetBack(kind, target, saved + 1000);
    EXPECT_FALSE(opened->IsValid());
    SetBack(kind, target, kInvalidIndex);
    EXPECT_FALSE(opened->IsValid());
    SetBack(kind, target, saved);
    EXPECT_TRUE(opened->IsValid());

    simhost::DeleteObject(target);
    EXPECT_FALSE(opened->IsValid()) << "the target is gone";
    // The target is read from the quote's field 0, which still holds the old index. A target that
    // is answered may therefore be gone, which IsValid notices and Target does not.
    EXPECT_EQ(opened->Target().index, target);

    const int host_object = simhost::AddHostObject();
    // The -1 that a new quote and an untouched target have in common counts only for a target that
    // can name a quote. A plain host object and the invalid index cannot.
    EXPECT_FALSE(NewQuote(kind, host_object)->IsValid());
    EXPECT_FALSE(NewQuote(kind, kInvalidIndex)->IsValid());
  }
  EXPECT_THAT(Alerts(), IsEmpty());
}

TEST_F(Quotes, OpenedOnAHandleThatNamesNoQuoteAnswerNoTarget) {
  const int entity = StoredEntity(kQuoted)->GetIdx();
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    const std::unique_ptr<AnyQuote> none = OpenQuote(kind, YrIdxToHandle(simhost::AddHostObject()));
    // Reading the alerts also takes them away. The check after the loop therefore shows that the
    // calls on both quotes below add no further report.
    EXPECT_EQ(Alerts().size(), 1u) << "the access object reports the failed open";
    EXPECT_EQ(none->Handle().index, kInvalidIndex);
    EXPECT_EQ(none->Target().index, kInvalidIndex);
    EXPECT_FALSE(none->IsValid());
    EXPECT_EQ(none->Save().index, kInvalidIndex);
    // Without an object behind it, Clean has nothing to cut and must do nothing.
    none->Clean();

    const std::unique_ptr<AnyQuote> not_a_quote = OpenQuote(kind, YrIdxToHandle(entity));
    EXPECT_EQ(not_a_quote->Target().index, kInvalidIndex) << "it has no field 0";
    EXPECT_FALSE(not_a_quote->IsValid());
  }
  EXPECT_THAT(Alerts(), IsEmpty());
}

TEST_F(Quotes, CleanDetachesAQuoteOpenedByHandleWithoutAskingForItsTargetFirst) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    int target = kInvalidIndex;
    const int saved = SavedQuote(kind, target);
    const std::unique_ptr<AnyQuote> opened = OpenQuote(kind, YrIdxToHandle(saved));
    // The first call on this quote, so Clean has to read the target from field 0 itself before it
    // can cut the back-reference.
    opened->Clean();
    EXPECT_EQ(BackOf(kind, target), "-1");
    EXPECT_EQ(QuoteField(saved, 0), "-1");
    EXPECT_EQ(opened->Target().index, kInvalidIndex);
    EXPECT_FALSE(opened->IsValid());
    EXPECT_TRUE(IsEntityIdx(saved)) << "a cleaned quote stays stored";

    const std::unique_ptr<AnyQuote> again = OpenQuote(kind, YrIdxToHandle(saved));
    EXPECT_EQ(again->Target().index, kInvalidIndex);
    EXPECT_FALSE(again->IsValid());
    // An object that is already stored gives its own index on Save even without a target. The
    // index is thus no sign that the quote is linked.
    EXPECT_EQ(again->Save().index, saved) << "the stored object saves as it is";
  }
  EXPECT_THAT(Alerts(), IsEmpty());
}

TEST_F(Quotes, CleanOfANewQuoteDropsItsTargetSoThatSaveStoresNothing) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    const int target = NewTarget(kind);
    const std::size_t objects = Objects();
    std::unique_ptr<AnyQuote> quote = NewQuote(kind, target);
    // Taken after the target is made, which has a block of its own, so that only a block made by
    // Save would change the number.
    const int blocks = BlockCreations();
    quote->Clean();
    EXPECT_EQ(quote->Target().index, kInvalidIndex);
    EXPECT_EQ(quote->Save().index, kInvalidIndex);
    EXPECT_EQ(BlockCreations(), blocks);
    // Nothing was saved, so the cross quote's field 8 was never added to the target, while the
    // other kinds show the default of their field.
    EXPECT_EQ(BackOf(kind, target), kind.type == kCrossQuoteType ? "-" : "-1");
    quote.reset();
    EXPECT_EQ(Objects(), objects) << "the unsaved quote object is destroyed with the quote";
  }
  EXPECT_THAT(Alerts(), IsEmpty());
}

// A target whose back-reference names another quote, as a copied target can, is that quote's.
TEST_F(Quotes, CleanLeavesABackReferenceThatNamesAnotherQuote) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    int target = kInvalidIndex, other_target = kInvalidIndex;
    const int saved = SavedQuote(kind, target);
    const int other = SavedQuote(kind, other_target);
    // Now the target names a quote other than the one being cleaned. Clean may clear field 0 of
    // its own quote but has to leave the target to the other.
    SetBack(kind, target, other);
    OpenQuote(kind, YrIdxToHandle(saved))->Clean();
    EXPECT_EQ(BackOf(kind, target), Index(other));
    EXPECT_EQ(QuoteField(saved, 0), "-1");
  }
  EXPECT_THAT(Alerts(), IsEmpty());
}

TEST_F(Quotes, SaveTakesNoBackReferenceThatNamesNoQuoteOfTheTarget) {
  YrRegisterHelper look_alike;  // A quote's type number and field 0, in another module.
  look_alike.SetModule(1);
  look_alike.SetType(kCrossQuoteType);
  look_alike.AddField(0, -1);
  ASSERT_TRUE(look_alike.Register());
  // An entity whose field 0 names the target, as a quote of it would.
  const auto naming = [](EntityType type, int target) {
    YrObjEntity* entity = StoredEntity(type);
    EXPECT_EQ(entity->GetData()->SelectStore(true).Write<int>(0, target), 0);
    return entity->GetIdx();
  };
  for (std::size_t k = 0; k < std::size(kKinds); ++k) {
    const Kind& kind = kKinds[k];
    SCOPED_TRACE(kind.name);
    // The next kind in the table, going round at the end: for the local quote at 2, (2 + 1) % 3
    // gives the task quote at 0.
    const Kind& other_kind = kKinds[(k + 1) % std::size(kKinds)];
    int elsewhere = kInvalidIndex;
    const int quote_of_another = SavedQuote(kind, elsewhere);
    const struct Case {
      const char* what;
      std::function<int(int target)> back;
    } cases[] = {
        {"an index that names nothing",
         [](int) {
           // Makes an entity and deletes it, which gives an index that was in use and now names
           // nothing.
           const int gone = StoredEntity(kListed)->GetIdx();
           simhost::DeleteObject(gone);
           return gone;
         }},
        {"a host object", [](int) { return simhost::AddHostObject(); }},
        {"an entity that is no quote", [](int) { return StoredEntity(kListed)->GetIdx(); }},
        {"a quote of another target", [&](int) { return quote_of_another; }},
        {"a quote of another kind",
         [&](int target) {
           return naming({kBaseModule, other_kind.type}, target);
         }},
        {"another module's type",
         [&](int target) {
           // The type number is that of a cross quote and field 0 names the target, so for the
           // cross kind the module alone tells the difference.
           return naming({1, kCrossQuoteType}, target);
         }},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      const int target = NewTarget(kind);
      const int back = c.back(target);
      SetBack(kind, target, back);
      const std::unique_ptr<AnyQuote> quote = NewQuote(kind, target);
      const YrHandle saved = quote->Save();
      ASSERT_TRUE(IsValidIndex(saved.index));
      // A back-reference that leads to no quote of this kind and target is treated as none: Save
      // stores the new quote and overwrites it.
      EXPECT_NE(saved.index, back);
      EXPECT_EQ(BackOf(kind, target), Index(saved.index));
      EXPECT_TRUE(quote->IsValid());
    }
    // The quote that a wrong back-reference named belongs to another target, and that pair must
    // come through unchanged.
    EXPECT_EQ(BackOf(kind, elsewhere), Index(quote_of_another));
    EXPECT_EQ(QuoteField(quote_of_another, 0), Index(elsewhere));
  }
  EXPECT_THAT(Alerts(), IsEmpty());
}

// A quote class opened on a quote of another kind must not make that quote's target name it as
// one of its own kind.
TEST_F(Quotes, SaveOfAQuoteOfAnotherKindLinksNothing) {
  const int entity = StoredEntity(kQuoted)->GetIdx();
  const struct Case {
    const char* what;
    const Kind& opened_as;
    int quote;
  } cases[] = {
      {"local as cross", kKinds[1], YrDbLocalQuote(YrIdxToHandle(entity), 0).Save().index},
      {"cross as local", kKinds[2],
       YrDbCrossQuote(YrIdxToHandle(StoredEntity(kQuoted)->GetIdx()), YrIdxToHandle(task_))
           .Save()
           .index},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(IsValidIndex(c.quote));
    const int target = std::stoi(QuoteField(c.quote, 0));
    // The target's field for the kind it is opened as, not for its real kind: "-" in field 8 for
    // the local quote, "-1" in field 9 for the cross quote. Save must leave it so.
    const std::string before = BackOf(c.opened_as, target);
    const std::unique_ptr<AnyQuote> opened = OpenQuote(c.opened_as, YrIdxToHandle(c.quote));
    EXPECT_FALSE(opened->IsValid());
    EXPECT_EQ(opened->Save().index, c.quote) << "the stored object saves as it is";
    EXPECT_EQ(BackOf(c.opened_as, target), before);
    EXPECT_FALSE(opened->IsValid());
  }
  EXPECT_THAT(Alerts(), IsEmpty());
}

// Opened on a handle that names no quote of the class's kind, a quote has no target, and Clean
// leaves that object alone.
TEST_F(Quotes, OpenedOnAnObjectThatIsNoQuoteOfTheKindNameNoTargetAndCleanNothing) {
  YrRegisterHelper look_alike;  // Field 0 and a handle field 1, as a cross quote has.
  look_alike.SetModule(1);
  look_alike.SetType(kCrossQuoteType);
  look_alike.AddField(0, -1);
  look_alike.AddField(1, YR_TYPE_HANDLE);
  ASSERT_TRUE(look_alike.Register());
  const int entity = StoredEntity(kQuoted)->GetIdx();
  const int other = StoredEntity({1, kCrossQuoteType})->GetIdx();
  // Field 0 names a real entity, so a class that looked at that field alone would take this object
  // for a quote with a target.
  ASSERT_EQ(EntityData(other)->SelectStore(true).Write<int>(0, entity), 0);
  int local_target = kInvalidIndex, cross_target = kInvalidIndex;
  const int local = SavedQuote(kKinds[2], local_target);
  const int cross = SavedQuote(kKinds[1], cross_target);
  const struct Case {
    const char* what;
    const Kind& opened_as;
    int object;
  } cases[] = {
      {"another module's entity as task quote", kKinds[0], other},
      {"another module's entity as cross quote", kKinds[1], other},
      {"another module's entity as local quote", kKinds[2], other},
      {"local as task quote", kKinds[0], local},
      {"local as cross quote", kKinds[1], local},
      {"cross as local quote", kKinds[2], cross},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string field0 = QuoteField(c.object, 0);
    EXPECT_EQ(OpenQuote(c.opened_as, YrIdxToHandle(c.object))->Target().index, kInvalidIndex);
    OpenQuote(c.opened_as, YrIdxToHandle(c.object))->Clean();
    EXPECT_EQ(QuoteField(c.object, 0), field0);
  }
  // Both real quotes were opened and cleaned as other kinds above. Opened as their own kind they
  // are still linked to their targets.
  EXPECT_TRUE(OpenQuote(kKinds[2], YrIdxToHandle(local))->IsValid());
  EXPECT_TRUE(OpenQuote(kKinds[1], YrIdxToHandle(cross))->IsValid());
  EXPECT_THAT(Alerts(), IsEmpty());
}

// A locked entity refuses its back-reference: the quote stays stored, and the next Save names it.
TEST_F(Quotes, SaveAgainNamesBackAQuoteThatItsLockedEntityRefused) {
  const struct Case {
    const Kind& kind;
    std::size_t reports;  // The local quote's set-only write reports the lock.
  } cases[] = {{kKinds[1], 0}, {kKinds[2], 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind.name);
    const int target = NewTarget(c.kind);
    const std::string before = BackOf(c.kind, target);
    const std::unique_ptr<AnyQuote> quote = NewQuote(c.kind, target);
    YrTryMutex& mutex = EntityData(target)->GetMutex();
    // Held during Save alone. The quote's own object can be stored, and only the write of the
    // back-reference into the target is refused.
    ASSERT_TRUE(mutex.try_lock());
    EXPECT_EQ(quote->Save().index, kInvalidIndex);
    mutex.unlock();
    // Save answered the invalid index, but Handle gives the stored object. A caller can therefore
    // call Save again on the same quote, and it links that object instead of storing a second one.
    const int stored = quote->Handle().index;
    ASSERT_TRUE(IsValidIndex(stored)) << "the quote stays stored";
    EXPECT_EQ(BackOf(c.kind, target), before);
    EXPECT_FALSE(quote->IsValid());
    EXPECT_EQ(Alerts().size(), c.reports);

    EXPECT_EQ(Words(quote->Save()), Stored(stored));
    EXPECT_EQ(BackOf(c.kind, target), Index(stored));
    EXPECT_TRUE(quote->IsValid());

    int other_target = kInvalidIndex;
    const int other = SavedQuote(c.kind, other_target);
    // Turns the other quote around: its field 0 and the target's back-reference now agree, so it
    // is the target's valid quote.
    ASSERT_EQ(EntityData(other)->SelectStore(true).Write<int>(0, target), 0);
    SetBack(c.kind, target, other);
    // An unsaved quote would take over the one found. This quote is stored already, so it can
    // neither take over nor push the other aside, and Save fails.
    EXPECT_EQ(quote->Save().index, kInvalidIndex) << "the target has another quote of its own";
    EXPECT_EQ(BackOf(c.kind, target), Index(other));
  }
  EXPECT_THAT(Alerts(), IsEmpty());
}

// While the user holds Escape a refused write answers 0 without a report, as a success does.
TEST_F(Quotes, SaveFailsUnderEscapeWhenTheTargetRefusesItsBackReference) {
  // The task's write is the last touch of a task quote's Save.
  const std::unique_ptr<AnyQuote> first = NewQuote(kKinds[0], NewTarget(kKinds[0]));
  // Counts the touches of one successful Save, so that the case below can let exactly the last one
  // fail, which is the write of the back-reference into the task.
  const int touches = Touches();
  ASSERT_TRUE(IsValidIndex(first->Save().index));
  const int touches_per_save = Touches() - touches;
  const struct Case {
    const Kind& kind;
    std::function<void(int target)> refuse;
  } cases[] = {
      {kKinds[0], [&](int) { simhost::FailCall(Call::kTouch, touches_per_save); }},
      {kKinds[2], [&](int target) { ASSERT_TRUE(EntityData(target)->GetMutex().try_lock()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind.name);
    const int target = NewTarget(c.kind);
    const std::unique_ptr<AnyQuote> quote = NewQuote(c.kind, target);
    c.refuse(target);
    // Escape is held during Save only. The refused write then answers 0, so Save has to find out
    // in another way that the target does not name the quote.
    simhost::SetEscape(true);
    EXPECT_EQ(quote->Save().index, kInvalidIndex);
    simhost::SetEscape(false);
    // Releases the lock that the case took. For the task quote a failing touch was armed instead,
    // and no mutex was locked.
    if (c.kind.type != kTaskQuoteType) EntityData(target)->GetMutex().unlock();
    EXPECT_TRUE(IsValidIndex(quote->Handle().index)) << "the quote stays stored";
    EXPECT_EQ(BackOf(c.kind, target), "-1");
  }
  EXPECT_THAT(Alerts(), IsEmpty());
}

TEST_F(Quotes, LocalQuoteOfATypeWithoutField9IsStoredButSaveFails) {
  // The type kListed is not given the internal field 9 that SetUp adds to kQuoted.
  const int entity = StoredEntity(kListed)->GetIdx();
  YrDbLocalQuote quote(YrIdxToHandle(entity), 0);
  const int blocks = BlockCreations();
  EXPECT_EQ(quote.Save().index, kInvalidIndex);
  const int stored = quote.Handle().index;
  ASSERT_TRUE(IsValidIndex(stored));
  EXPECT_EQ(BlockCreations(), blocks + 1);
  EXPECT_THAT(ListOf(TaskData(task_), {kBaseModule, kLocalQuoteType}), ElementsAre(stored));
  EXPECT_EQ(QuoteField(stored, 0), Index(entity));
  // Save does not add the missing field, so the entity has no place to name the quote and the
  // stored object stays without a link.
  EXPECT_EQ(Show(EntityData(entity)->SelectStore(false), kLocalBack), "-");
  EXPECT_FALSE(quote.IsValid());
  EXPECT_EQ(quote.Save().index, kInvalidIndex) << "the entity still cannot name it back";
  EXPECT_THAT(Alerts(), IsEmpty());
}

TEST_F(Quotes, CrossQuoteWhoseTaskHandleNamesNoTaskStoresNothing) {
  const int entity = StoredEntity(kQuoted)->GetIdx();
  // Four ways to name no task: the invalid index, an entity, a host object that is neither, and
  // the root.
  const int tasks[] = {kInvalidIndex, StoredEntity(kQuoted)->GetIdx(), simhost::AddHostObject(),
                       RootIndex()};
  for (const int task : tasks) {
    SCOPED_TRACE("task " + Index(task));
    const std::size_t objects = Objects();
    const int blocks = BlockCreations();
    {
      // The inner scope destroys the quote before the objects are counted, so the number must be
      // back where it was.
      YrDbCrossQuote quote(YrIdxToHandle(entity), YrIdxToHandle(task));
      EXPECT_EQ(quote.Save().index, kInvalidIndex);
      EXPECT_EQ(quote.Handle().index, kInvalidIndex);
    }
    EXPECT_EQ(BlockCreations(), blocks);
    EXPECT_EQ(Objects(), objects);
    EXPECT_EQ(Show(EntityData(entity)->SelectStore(false), 8), "-");
  }
  EXPECT_THAT(Alerts(), IsEmpty());
}

TEST_F(Quotes, CrossQuotesHoldTheirTasksQuoteWithAReferenceThatCleanGivesBack) {
  // Made before the cross quotes, so that they have to find it through field 7 of the task.
  const int task_quote = YrDbTaskQuote(YrIdxToHandle(task_), 0).Save().index;
  ASSERT_TRUE(IsValidIndex(task_quote));
  EXPECT_EQ(CountOf(task_quote), "1") << "the root's list";

  std::vector<int> entities, quotes;
  for (int i = 0; i < 2; ++i) {
    entities.push_back(StoredEntity(kQuoted)->GetIdx());
    quotes.push_back(YrDbCrossQuote(YrIdxToHandle(entities[i]), YrIdxToHandle(task_)).Save().index);
    ASSERT_TRUE(IsValidIndex(quotes[i]));
    EXPECT_EQ(QuoteField(quotes[i], 1), Index(task_quote));
  }
  EXPECT_EQ(Show(TaskData(task_)->SelectStore(false), 7), Index(task_quote)) << "found, not made";
  // One reference from the root's list and one from each of the two cross quotes. The two cleans
  // below take it down to 2 and then to 1.
  EXPECT_EQ(CountOf(task_quote), "3");

  YrDbCrossQuotePr first(YrIdxToHandle(quotes[0]));
  EXPECT_EQ(first.Task().index, task_);
  first.Clean();
  EXPECT_EQ(QuoteField(quotes[0], 1), "-1");
  // The task is reached through the task quote in field 1, so once Clean has let go of that quote
  // there is no task to answer.
  EXPECT_EQ(first.Task().index, kInvalidIndex);
  EXPECT_EQ(CountOf(task_quote), "2");
  YrDbCrossQuotePr(YrIdxToHandle(quotes[1])).Clean();
  EXPECT_EQ(CountOf(task_quote), "1");
  EXPECT_TRUE(YrDbTaskQuote(YrIdxToHandle(task_quote)).IsValid());
  EXPECT_THAT(Alerts(), IsEmpty());
}

TEST_F(Quotes, CrossQuoteSavesTheTaskQuoteOfItsTaskFirst) {
  const int entity = StoredEntity(kQuoted)->GetIdx();
  // No task quote exists yet. Save has to make and store one first, because field 1 of the cross
  // quote needs its handle.
  const int quote = YrDbCrossQuote(YrIdxToHandle(entity), YrIdxToHandle(task_)).Save().index;
  ASSERT_TRUE(IsValidIndex(quote));
  const std::string task_quote = Show(TaskData(task_)->SelectStore(false), 7);
  EXPECT_EQ(QuoteField(quote, 1), task_quote);
  EXPECT_EQ(CountOf(std::stoi(task_quote)), "2") << "the root's list and the cross quote";
  EXPECT_THAT(ListOf(RootData(), {kBaseModule, kTaskQuoteType}),
              ElementsAre(std::stoi(task_quote)));
}

TEST_F(Quotes, CrossQuoteFoundForItsEntityAnswersItsOwnTask) {
  const int entity = StoredEntity(kQuoted)->GetIdx();
  const int first = YrDbCrossQuote(YrIdxToHandle(entity), YrIdxToHandle(task_)).Save().index;
  const int other_task = SavedTask();
  YrDbCrossQuote second(YrIdxToHandle(entity), YrIdxToHandle(other_task));
  // Before Save the quote answers the task it was made with. Save then takes over the entity's
  // stored quote, and with it that quote's task.
  EXPECT_EQ(second.Task().index, other_task);
  EXPECT_EQ(second.Save().index, first);
  EXPECT_EQ(second.Task().index, task_);
  // Save looks for an existing quote of the entity before it makes a task quote, so the task that
  // was passed gets none that it would not need.
  EXPECT_EQ(Show(TaskData(other_task)->SelectStore(false), 7), "-1") << "no task quote made";
}

// Field 1 of a cross quote from a damaged part may name an object that is no task quote, though
// its field 0 names a task, as a local quote of a task would.
TEST_F(Quotes, CrossQuoteAnswersNoTaskForAFieldThatNamesNoTaskQuote) {
  const int entity = StoredEntity(kQuoted)->GetIdx();
  const int quote = YrDbCrossQuote(YrIdxToHandle(entity), YrIdxToHandle(task_)).Save().index;
  ASSERT_TRUE(IsValidIndex(quote));
  const int task_quote = std::stoi(QuoteField(quote, 1));
  EXPECT_EQ(YrDbCrossQuote(YrIdxToHandle(quote)).Task().index, task_);

  const int local = YrDbLocalQuote(YrIdxToHandle(entity), 0).Save().index;
  ASSERT_TRUE(IsValidIndex(local));
  // Leads from field 1 to an object whose field 0 names a real task. Following the two fields
  // without a look at the type would answer that task.
  ASSERT_EQ(EntityData(local)->SelectStore(true).Write<int>(0, task_), 0);
  // The real task quote comes last: it shows that the same write gives the task again, and it
  // leaves the cross quote as it was.
  for (const int named : {local, StoredEntity(kQuoted)->GetIdx(), task_quote}) {
    SCOPED_TRACE("field 1 names " + Index(named));
    ASSERT_EQ(EntityData(quote)->SelectStore(true).Write<YrHandle>(1, named), 0);
    EXPECT_EQ(YrDbCrossQuote(YrIdxToHandle(quote)).Task().index,
              named == task_quote ? task_ : kInvalidIndex);
  }
  EXPECT_THAT(Alerts(), IsEmpty());
}

// The host refuses the cross quote's block: its free object is destroyed, holding nothing.
TEST_F(Quotes, CrossQuoteThatCannotBeStoredGivesBackItsReferenceToTheTaskQuote) {
  const int task_quote = YrDbTaskQuote(YrIdxToHandle(task_), 0).Save().index;
  const int entity = StoredEntity(kQuoted)->GetIdx();
  // The task quote is stored already, so the block that fails is that of the cross quote itself.
  simhost::FailCall(Call::kBlockCreate);
  EXPECT_EQ(YrDbCrossQuote(YrIdxToHandle(entity), YrIdxToHandle(task_)).Save().index,
            kInvalidIndex);
  // The cross quote had taken its reference to the task quote before it was stored. Were that not
  // given back, the count would stay at 2.
  EXPECT_EQ(CountOf(task_quote), "1");
  EXPECT_EQ(Show(EntityData(entity)->SelectStore(false), 8), "-");
  EXPECT_THAT(Alerts(), IsEmpty());
}

TEST_F(Quotes, ExportedQuotesAnswerAsTheirObjects) {
  const int entity = StoredEntity(kQuoted)->GetIdx();
  YrDbCrossQuote cross(YrIdxToHandle(entity), YrIdxToHandle(task_));
  YrDbLocalQuote local(YrIdxToHandle(entity), 0);
  EXPECT_EQ(cross.Entity().index, entity);
  EXPECT_EQ(cross.Task().index, task_);
  EXPECT_EQ(local.Entity().index, entity);
  // A new quote has a target but no handle; Handle answers the invalid index until Save has stored
  // it.
  EXPECT_EQ(cross.Handle().index, kInvalidIndex);
  EXPECT_EQ(local.Handle().index, kInvalidIndex);
  const YrHandle cross_saved = cross.Save(), local_saved = local.Save();
  ASSERT_TRUE(IsValidIndex(cross_saved.index));
  ASSERT_TRUE(IsValidIndex(local_saved.index));
  EXPECT_NE(cross_saved.index, local_saved.index);
  EXPECT_EQ(cross.Handle().index, cross_saved.index);
  EXPECT_EQ(local.Handle().index, local_saved.index);
  EXPECT_TRUE(cross.IsValid());
  EXPECT_TRUE(local.IsValid());

  // Cleaned through another quote object. The open one notices, since IsValid reads the stored
  // fields each time, and the cross quote is untouched because the entity names it in field 8 and
  // the local one in field 9.
  YrDbLocalQuotePr(local_saved).Clean();
  EXPECT_FALSE(local.IsValid());
  EXPECT_TRUE(cross.IsValid());
}

// This host undoes the changes of the blocks that an edit touched, and keeps the blocks that it
// made: undoing a save leaves the quote object, and the target no longer names it. Saving the
// quote again links both. The undo of a clean links both again; a quote held open across it has
// lost its object and names nothing.
TEST_F(Quotes, UndoLeavesNoQuoteThatAnswersValidForATargetThatDoesNotNameIt) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    const int target = NewTarget(kind);
    simhost::SetSnapshotAtTouch(true);
    // Closes the edit that made the target, so that the undo below takes back the Save alone.
    simhost::EndEdit();
    std::unique_ptr<AnyQuote> quote = NewQuote(kind, target);
    const int saved = quote->Save().index;
    ASSERT_TRUE(IsValidIndex(saved));

    ASSERT_TRUE(simhost::Undo());
    EXPECT_EQ(BackOf(kind, target), kind.type == kCrossQuoteType ? "-" : "-1");
    EXPECT_FALSE(quote->IsValid());
    EXPECT_FALSE(OpenQuote(kind, YrIdxToHandle(saved))->IsValid());
    // The object outlived the undo, so Save links the same index again and stores no second quote.
    EXPECT_EQ(Words(quote->Save()), Stored(saved));
    EXPECT_EQ(BackOf(kind, target), Index(saved));
    EXPECT_TRUE(quote->IsValid());
    quote.reset();  // Its object's change set closes: the host is told of the next one.
    simhost::EndEdit();

    OpenQuote(kind, YrIdxToHandle(saved))->Clean();
    // Opened after the clean and before the undo, to see what becomes of a quote that is open
    // while its object is replaced.
    const std::unique_ptr<AnyQuote> held = OpenQuote(kind, YrIdxToHandle(saved));
    if (kind.type == kCrossQuoteType) {
      // The undone save left its new task quote to the cross quote's reference alone: the clean
      // let go of it, the host deleted it, and the undo is refused.
      EXPECT_FALSE(simhost::Undo());
      EXPECT_EQ(BackOf(kind, target), "-1");
      EXPECT_FALSE(held->IsValid());
      // Has to be done here too, because continue skips the reset at the end of the loop.
      simhost::SetSnapshotAtTouch(false);
      continue;
    }
    ASSERT_TRUE(simhost::Undo());
    EXPECT_EQ(BackOf(kind, target), Index(saved));
    EXPECT_EQ(QuoteField(saved, 0), Index(target));
    EXPECT_TRUE(OpenQuote(kind, YrIdxToHandle(saved))->IsValid());
    EXPECT_FALSE(held->IsValid()) << "its object was replaced";
    EXPECT_EQ(held->Save().index, kInvalidIndex);
    // The undo restored the back-reference, so a new quote for the target finds the old one by it
    // and gives its index.
    EXPECT_EQ(Words(NewQuote(kind, target)->Save()), Stored(saved));
    simhost::SetSnapshotAtTouch(false);
  }
  EXPECT_THAT(Alerts(), IsEmpty());
}

class QuotesInAPart : public Quotes {
 protected:
  // Removes the file in the destructor, which also runs when a failed assertion ends the test
  // early.
  ~QuotesInAPart() override { std::remove(path_.c_str()); }

  void WritePartAndReadItBack() {
    ASSERT_EQ(simhost::WritePart(path_).error, "");
    ASSERT_EQ(simhost::ReadPart(path_).error, "");
  }

  // The random number keeps test runs that share the temporary directory from writing to the same
  // file.
  const std::string path_ =
      ::testing::TempDir() + "quotes" + std::to_string(std::random_device()());
};

TEST_F(QuotesInAPart, StayValidAndCleanAfterThePartIsReadBack) {
  const int entity = StoredEntity(kQuoted)->GetIdx();
  const int task_quote = YrDbTaskQuote(YrIdxToHandle(task_), 0).Save().index;
  const int cross = YrDbCrossQuote(YrIdxToHandle(entity), YrIdxToHandle(task_)).Save().index;
  const int local = YrDbLocalQuote(YrIdxToHandle(entity), 0).Save().index;
  for (const int quote : {task_quote, cross, local}) ASSERT_TRUE(IsValidIndex(quote));
  WritePartAndReadItBack();

  // Opened only after the part is read back, with the indexes from before, which still name the
  // same objects.
  YrDbTaskQuote read_task_quote(YrIdxToHandle(task_quote));
  YrDbCrossQuotePr read_cross(YrIdxToHandle(cross));
  YrDbLocalQuotePr read_local(YrIdxToHandle(local));
  EXPECT_EQ(read_task_quote.Task().index, task_);
  EXPECT_EQ(read_cross.Entity().index, entity);
  EXPECT_EQ(read_cross.Task().index, task_);
  EXPECT_EQ(read_local.Entity().index, entity);
  EXPECT_TRUE(read_task_quote.IsValid());
  EXPECT_TRUE(read_cross.IsValid());
  EXPECT_TRUE(read_local.IsValid());
  EXPECT_EQ(EntityData(cross)->Header().Type(), kCrossQuoteType);
  // The root's list and the cross quote, as before the part was written: reading it neither loses
  // nor doubles a reference.
  EXPECT_EQ(CountOf(task_quote), "2");

  // New quotes for the same entity find the ones that were read, so the back-references work for
  // Save as well as for IsValid.
  EXPECT_EQ(YrDbCrossQuote(YrIdxToHandle(entity), YrIdxToHandle(task_)).Save().index, cross);
  EXPECT_EQ(YrDbLocalQuote(YrIdxToHandle(entity), 0).Save().index, local);
  read_cross.Clean();
  read_local.Clean();
  EXPECT_EQ(CountOf(task_quote), "1");
  EXPECT_EQ(Show(EntityData(entity)->SelectStore(false), 8), "-1");
  EXPECT_EQ(Show(EntityData(entity)->SelectStore(false), kLocalBack), "-1");
  EXPECT_THAT(Alerts(), IsEmpty());
}

}  // namespace
}  // namespace TALVOR::KIVAN::DB::detail
