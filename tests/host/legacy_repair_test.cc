#include "host/legacy_repair.h"

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host/orra/application.h"
#include "store/system_fields.h"
#include "store/type_key.h"
#include "support/fields.h"
#include "support/part_test.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

namespace fs = std::filesystem;

constexpr char kLegacy[] = "1.2";
constexpr char kCurrent[] = "2.0";
constexpr int kNoSuchIndex = 999999;

// One end of a link: the field of an object that names the other end.
struct End {
  int index;
  bool external;
  std::uint32_t field;
};

End TaskEnd(int task) { return {task, false, kTaskQuoteField}; }
End CrossEnd(int entity) { return {entity, false, kCrossQuoteField}; }
End LocalEnd(int entity) { return {entity, false, kLocalQuoteField}; }
End TargetOf(int quote) { return {quote, true, kQuoteTargetField}; }
End TaskQuoteOf(int cross_quote) { return {cross_quote, true, kQuoteTaskQuoteField}; }

// What an end is to hold after the repair of a legacy part.
struct Expect {
  End end;
  int value;
};
using Expects = std::vector<Expect>;

// A task with an entity in its list, and their quotes, every link matching.
struct Links {
  int task, task_quote, entity, cross_quote, local_quote;
};

// Builds a part in memory, has the host write it with a version text in its first line and load it
// again, and runs the revision command that the load posted, as the host would.
class LegacyRepair : public PartTest {
 protected:
  void SetUp() override {
    PartTest::SetUp();
    path_ =
        (fs::temp_directory_path() / ("yrdb_legacy_repair_" + std::to_string(::getpid()))).string();
    NewPart();
  }
  void TearDown() override {
    fs::remove(path_);
    PartTest::TearDown();
  }

  void NewPart() {
    simhost::NewPart();
    objects_.clear();
    root_ = StoredRoot()->GetIdx();
    objects_[root_] = false;
    ASSERT_EQ(YrDbRootPart::SetRootCAEIdx(root_), 0);
  }

  int Task() {
    const int task = StoredTask()->GetIdx();
    File(root_, task);
    return task;
  }
  // Filed in the task's list, with both quote fields and no quotes.
  int Entity(int task) {
    const int entity = Track(StoredEntity(), task);
    Set(CrossEnd(entity), kInvalidIndex);
    Set(LocalEnd(entity), kInvalidIndex);
    return entity;
  }
  // Quotes that name their target; the target does not know yet.
  int TaskQuote(int task) { return Quote(kTaskQuoteType, root_, task); }
  int CrossQuote(int entity, int task_quote) {
    const int quote = Quote(kCrossQuoteType, root_, entity);
    Set(TaskQuoteOf(quote), task_quote);
    return quote;
  }
  int LocalQuote(int task, int entity) { return Quote(kLocalQuoteType, task, entity); }

  Links Linked() {
    Links links{};
    links.task = Task();
    links.task_quote = TaskQuote(links.task);
    Set(TaskEnd(links.task), links.task_quote);
    links.entity = Entity(links.task);
    links.cross_quote = CrossQuote(links.entity, links.task_quote);
    Set(CrossEnd(links.entity), links.cross_quote);
    links.local_quote = LocalQuote(links.task, links.entity);
    Set(LocalEnd(links.entity), links.local_quote);
    return links;
  }

  // An int field that the object lacks is added.
  void Set(End end, int value) {
    YrFieldStore store = Data(end.index)->SelectStore(end.external);
    int result = -1;
    if (store.FieldType(end.field) == YR_TYPE_HANDLE) {
      result = store.Write<YrHandle>(end.field, value);
    } else {
      result = store.HasField(end.field) ? store.Write<int>(end.field, value)
                                         : store.AddField<int>(end.field, value);
    }
    EXPECT_EQ(result, 0);
  }
  // "-" when the object or the field is gone.
  static std::string At(End end) {
    const YrObjData* data = Data(end.index);
    return data ? Show(data->SelectStore(end.external), end.field) : "-";
  }
  static std::vector<std::string> Values(const Expects& expects) {
    std::vector<std::string> values;
    for (const Expect& e : expects) values.push_back(At(e.end));
    return values;
  }
  static std::vector<std::string> Wanted(const Expects& expects) {
    std::vector<std::string> values;
    for (const Expect& e : expects) values.push_back(std::to_string(e.value));
    return values;
  }

  // The host saves the part and loads it again; the load posts the command.
  void Load(const char* version) {
    simhost::SetVersionText(version);
    ASSERT_TRUE(simhost::WritePart(path_).ok());
    ASSERT_TRUE(simhost::ReadPart(path_).ok());
  }
  // Every object comes out of the command with the counts it went in with, and none is made.
  void Run() {
    const std::map<int, std::uint32_t> refers = ReferCounts();
    const int creations = simhost::CallCount(Call::kBlockCreate);
    touches_ = simhost::CallCount(Call::kTouch);
    ASSERT_TRUE(simhost::WritePartBytes(bytes_).ok());
    ASSERT_EQ(simhost::RunPostedCommands(), 1);
    EXPECT_EQ(ReferCounts(), refers);
    EXPECT_EQ(simhost::CallCount(Call::kBlockCreate), creations);
    for (const auto& object : objects_) {
      ASSERT_NE(Data(object.first), nullptr) << object.first;
      EXPECT_EQ(Data(object.first)->GetChangeState().UseCount(), 0) << object.first;
    }
    EXPECT_EQ(simhost::ActiveBin(), 0);
    EXPECT_THAT(Alerts(), IsEmpty());
  }
  void LoadAndRun(const char* version) {
    Load(version);
    Run();
  }
  int TouchesOfRun() const { return simhost::CallCount(Call::kTouch) - touches_; }
  // Whether the part would be written as it was before the command ran.
  bool PartAsBefore() const {
    std::string bytes;
    return simhost::WritePartBytes(bytes).ok() && bytes == bytes_;
  }

  static YrEntityData* EntityData(int index) {
    YrObjEntity* entity = nullptr;
    return GetEntityObj(index, &entity) ? entity->GetData() : nullptr;
  }

  int root_ = kInvalidIndex;

 private:
  // Without a use count; null when the index names no object of the library.
  static YrObjData* Data(int index) {
    if (YrEntityData* entity = EntityData(index)) return entity;
    YrObjTask* task = nullptr;
    if (OpenTaskObj(index, task)) {
      ReleaseObj(task);
      return task->GetData();
    }
    YrObjRoot* root = nullptr;
    if (!OpenRootObj(index, root)) return nullptr;
    ReleaseObj(root);
    return root->GetData();
  }

  void File(int list_holder, int index) {
    EXPECT_EQ(static_cast<YrRootData*>(Data(list_holder))->AddObject(index), 0);
    objects_[index] = false;
  }
  // Each entity with a count of its own, so that a count moved from one to another shows.
  int Track(YrObjEntity* entity, int list_holder) {
    const int index = entity->GetIdx();
    File(list_holder, index);
    objects_[index] = true;
    EXPECT_EQ(entity->GetData()->WriteRefCount(static_cast<std::uint32_t>(objects_.size())), 0);
    return index;
  }
  int Quote(std::uint32_t type, int list_holder, int target) {
    const int quote = Track(StoredEntity({kBaseModule, type}), list_holder);
    Set(TargetOf(quote), target);
    return quote;
  }

  std::map<int, std::uint32_t> ReferCounts() const {
    std::map<int, std::uint32_t> counts;
    for (const auto& [index, is_entity] : objects_) {
      if (is_entity) counts[index] = EntityData(index) ? EntityData(index)->ReadRefCount() : 0;
    }
    return counts;
  }

  std::string path_;
  std::map<int, bool> objects_;  // The root, tasks and entities made; whether an entity.
  int touches_ = 0;
  std::string bytes_;  // The part as the command found it.
};

// Each row builds, beside links that match, a part with the fault it names, and says what every
// end that it made is to hold after a legacy part's repair.
class LegacyRepairCases : public LegacyRepair {
 protected:
  struct Case {
    const char* what;
    std::function<Expects()> build;
  };
  std::vector<Case> Rows();
};

Expects Whole(const Links& l) {
  return {{TaskEnd(l.task), l.task_quote},
          {TargetOf(l.task_quote), l.task},
          {CrossEnd(l.entity), l.cross_quote},
          {TargetOf(l.cross_quote), l.entity},
          {TaskQuoteOf(l.cross_quote), l.task_quote},
          {LocalEnd(l.entity), l.local_quote},
          {TargetOf(l.local_quote), l.entity}};
}

Expects With(Expects expects, const Expects& more) {
  expects.insert(expects.end(), more.begin(), more.end());
  return expects;
}

std::vector<LegacyRepairCases::Case> LegacyRepairCases::Rows() {
  return {
      {"links that match",
       [this] {
         const Links first = Linked();
         return With(Whole(first), Whole(Linked()));
       }},
      {"a task names a quote that names another task",
       [this] {
         const Links l = Linked();
         const int task = Task();
         Set(TaskEnd(task), l.task_quote);
         return With(Whole(l), {{TaskEnd(task), -1}});
       }},
      {"a task quote names a task that names another quote",
       [this] {
         const Links l = Linked();
         const int quote = TaskQuote(l.task);
         return With(Whole(l), {{TargetOf(quote), -1}});
       }},
      {"a task quote names a task that names none",
       [this] {
         const int quote = TaskQuote(Task());
         return Expects{{TargetOf(quote), -1}};
       }},
      {"a task and task quotes name what is no task or quote",
       [this] {
         const int task = Task();
         Set(TaskEnd(task), kNoSuchIndex);
         const int to_host_object = TaskQuote(simhost::AddHostObject("face"));
         const int to_root = TaskQuote(root_);
         return Expects{
             {TaskEnd(task), -1}, {TargetOf(to_host_object), -1}, {TargetOf(to_root), -1}};
       }},
      {"a task names a cross quote that names it",
       [this] {
         const Links l = Linked();
         const int task = Task();
         const int cross_quote = CrossQuote(task, l.task_quote);
         Set(TaskEnd(task), cross_quote);
         return With(Whole(l), {{TaskEnd(task), -1}, {TargetOf(cross_quote), -1}});
       }},
      {"a task quote names an entity that names it in a task's field",
       [this] {
         const Links l = Linked();
         const int entity = Entity(l.task);
         const int quote = TaskQuote(entity);
         const End entity_end{entity, false, kTaskQuoteField};
         Set(entity_end, quote);
         return With(Whole(l), {{TargetOf(quote), -1}, {entity_end, quote}});
       }},
      {"a cross quote without a task quote",
       [this] {
         const Links l = Linked();
         Set(TaskQuoteOf(l.cross_quote), kInvalidIndex);
         return Expects{{TargetOf(l.cross_quote), -1},    {CrossEnd(l.entity), -1},
                        {TaskQuoteOf(l.cross_quote), -1}, {LocalEnd(l.entity), l.local_quote},
                        {TaskEnd(l.task), l.task_quote},  {TargetOf(l.task_quote), l.task}};
       }},
      {"a cross quote whose task-quote field names an entity",
       [this] {
         const Links l = Linked();
         Set(TaskQuoteOf(l.cross_quote), l.entity);
         return Expects{{TargetOf(l.cross_quote), -1},
                        {CrossEnd(l.entity), -1},
                        {TaskQuoteOf(l.cross_quote), l.entity}};
       }},
      {"a cross quote whose entity names another cross quote",
       [this] {
         const Links l = Linked();
         const int quote = CrossQuote(l.entity, l.task_quote);
         return With(Whole(l), {{TargetOf(quote), -1}, {TaskQuoteOf(quote), l.task_quote}});
       }},
      {"a cross quote whose entity names none",
       [this] {
         const Links l = Linked();
         const int quote = CrossQuote(Entity(l.task), l.task_quote);
         return With(Whole(l), {{TargetOf(quote), -1}});
       }},
      {"an entity names the cross quote of another entity",
       [this] {
         const Links l = Linked();
         const int entity = Entity(l.task);
         Set(CrossEnd(entity), l.cross_quote);
         return With(Whole(l), {{CrossEnd(entity), -1}});
       }},
      {"an entity names the local quote of another entity",
       [this] {
         const Links l = Linked();
         const int entity = Entity(l.task);
         Set(LocalEnd(entity), l.local_quote);
         return With(Whole(l), {{LocalEnd(entity), -1}});
       }},
      {"an entity names quotes of the other kind that name it",
       [this] {
         const Links l = Linked();
         const int entity = Entity(l.task);
         const int local_quote = LocalQuote(l.task, entity);
         const int cross_quote = CrossQuote(entity, l.task_quote);
         Set(CrossEnd(entity), local_quote);
         Set(LocalEnd(entity), cross_quote);
         // No pass looks at a local quote's own target.
         return With(Whole(l), {{CrossEnd(entity), -1},
                                {LocalEnd(entity), -1},
                                {TargetOf(cross_quote), -1},
                                {TargetOf(local_quote), entity}});
       }},
      {"an entity names a task and no object",
       [this] {
         const Links l = Linked();
         const int entity = Entity(l.task);
         Set(CrossEnd(entity), l.task);
         Set(LocalEnd(entity), kNoSuchIndex);
         return With(Whole(l), {{CrossEnd(entity), -1}, {LocalEnd(entity), -1}});
       }},
  };
}

// Each end set to -1 is a change of its own, told to the host; an end that matches is not touched,
// and with the ends set back the part is the one that was loaded.
TEST_F(LegacyRepairCases, SetsEveryEndThatIsNotNamedBackToNoneInALegacyPart) {
  for (const Case& row : Rows()) {
    SCOPED_TRACE(row.what);
    NewPart();
    const Expects expects = row.build();
    const std::vector<std::string> before = Values(expects), wanted = Wanted(expects);
    LoadAndRun(kLegacy);
    EXPECT_EQ(Values(expects), wanted);
    int changed = 0;
    for (std::size_t i = 0; i < before.size(); ++i) {
      if (before[i] == wanted[i]) continue;
      ++changed;
      Set(expects[i].end, std::stoi(before[i]));
    }
    EXPECT_EQ(TouchesOfRun(), changed);
    EXPECT_TRUE(PartAsBefore()) << "a change beyond the ends set to -1";
  }
}

TEST_F(LegacyRepairCases, LeavesAPartThatIsNotLegacyAsItIs) {
  for (const Case& row : Rows()) {
    SCOPED_TRACE(row.what);
    NewPart();
    const Expects expects = row.build();
    const std::vector<std::string> before = Values(expects);
    LoadAndRun(kCurrent);
    EXPECT_EQ(Values(expects), before);
    EXPECT_EQ(TouchesOfRun(), 0);
    EXPECT_TRUE(PartAsBefore());
  }
}

TEST_F(LegacyRepair, GivesTheHostWhatItNeedsToUndoTheRepair) {
  const Links l = Linked();
  const int task = Task();
  Set(TaskEnd(task), l.task_quote);
  const int entity = Entity(l.task);
  Set(LocalEnd(entity), l.local_quote);
  simhost::SetSnapshotAtTouch(true);
  LoadAndRun(kLegacy);
  EXPECT_EQ(At(TaskEnd(task)), "-1");
  EXPECT_EQ(At(LocalEnd(entity)), "-1");

  ASSERT_TRUE(simhost::Undo());
  EXPECT_EQ(At(TaskEnd(task)), std::to_string(l.task_quote));
  EXPECT_EQ(At(LocalEnd(entity)), std::to_string(l.local_quote));
  EXPECT_TRUE(PartAsBefore());
  ASSERT_TRUE(simhost::Redo());
  EXPECT_EQ(At(TaskEnd(task)), "-1");
  EXPECT_EQ(At(LocalEnd(entity)), "-1");
}

// The tasks and the entities are repaired in the order of their lists.
TEST_F(LegacyRepair, GoesOnWithTheNextEndWhenOneCannotBeChanged) {
  const Links l = Linked();
  const int refused = Task();
  const int task = Task();
  Set(TaskEnd(refused), l.task_quote);
  Set(TaskEnd(task), l.task_quote);
  const int locked = Entity(l.task);
  const int entity = Entity(l.task);
  Set(CrossEnd(locked), l.cross_quote);
  Set(CrossEnd(entity), l.cross_quote);
  Load(kLegacy);
  simhost::FailCall(Call::kTouch);
  YrTryMutex& mutex = EntityData(locked)->GetMutex();
  ASSERT_TRUE(mutex.try_lock());
  Run();
  mutex.unlock();

  EXPECT_EQ(At(TaskEnd(refused)), std::to_string(l.task_quote));
  EXPECT_EQ(At(TaskEnd(task)), "-1");
  EXPECT_EQ(At(CrossEnd(locked)), std::to_string(l.cross_quote));
  EXPECT_EQ(At(CrossEnd(entity)), "-1");
  EXPECT_EQ(At(TaskEnd(l.task)), std::to_string(l.task_quote));
}

}  // namespace
}  // namespace TALVOR::KIVAN::DB::detail
