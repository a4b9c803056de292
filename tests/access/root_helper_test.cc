#include "yrdb/root_helper.h"

#include "host/object_store.h"
#include "host/orra/application.h"
#include "support/access_test.h"
#include "support/attach_values.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

class RootHelper : public AccessTest {
 protected:
  static std::string RootError(int index) { return ErrorLine(index, "0(V_MODULE_CAE)", "1"); }
  static int RootIndex() { return YrDbRootPart::GetRootCAEIdx(); }
  static YrRootData* RootData() {
    YrObjRoot* root = nullptr;
    if (!OpenRootObj(RootIndex(), root)) return nullptr;
    ReleaseObj(root);
    return root->GetData();
  }
  // Tasks filed in the root's task list, in order.
  static std::vector<int> AddTasks(YrRootHelper& root, int count) {
    std::vector<int> tasks;
    for (int i = 0; i < count; ++i) {
      tasks.push_back(StoredTask()->GetIdx());
      EXPECT_EQ(root.AddTask(YrIdxToHandle(tasks.back())), 0);
    }
    return tasks;
  }
};

TEST_F(RootHelper, OutsideTheCaeEnvironmentMakesNoRootAndReportsEveryCall) {
  simhost::SetCaeEnvironment(false);
  YrRootHelper root;
  EXPECT_FALSE(root);
  EXPECT_EQ(RootIndex(), -1);
  EXPECT_THAT(Alerts(), IsEmpty());

  int position = 0;
  YrData<char> name{};
  EXPECT_EQ(root.WriteAttach(1, true, 5), -1);
  EXPECT_EQ(root.ReadActiveTask(position), -1);
  EXPECT_EQ(root.ReadName(name), -1);
  EXPECT_EQ(root.ReadTaskSize(), 0xFFFFFFFFu);
  simhost::SetEscape(true);
  EXPECT_EQ(root.ReadTaskSize(), 0u);
  EXPECT_THAT(Alerts(), ElementsAre(RootError(-1), RootError(-1), RootError(-1), RootError(-1)));
}

TEST_F(RootHelper, MakesTheRootOnceAndRecordsTheVersionTextThen) {
  const struct Case {
    std::string text, stored;
  } cases[] = {{"2.5", "2.5\0"s}, {"4.1\0"s, "4.1\0"s}, {"", "\0"s}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    simhost::NewPart();
    simhost::SetVersionText(c.text);
    int made = -1;
    {
      YrRootHelper first;
      EXPECT_TRUE(first);
      made = RootIndex();
      EXPECT_GT(made, 0);
      EXPECT_TRUE(RootData()->GetChangeState().IsEnabled());
    }
    simhost::SetVersionText("9.9");
    YrRootHelper second;
    EXPECT_EQ(RootIndex(), made);
    YrData<char> version{};
    EXPECT_EQ(second.ReadVersionNumCreated(version), 0);
    EXPECT_EQ(Text(version), c.stored);
  }
  EXPECT_THAT(Alerts(), IsEmpty());
}

TEST_F(RootHelper, StaysClosedWithoutAReportWhenTheRootCannotBeMade) {
  const std::size_t objects = YrObjectStore::GetInstance().Size();
  simhost::FailCall(Call::kBlockCreate);
  {
    YrRootHelper root;
    EXPECT_FALSE(root);
  }
  EXPECT_EQ(YrObjectStore::GetInstance().Size(), objects) << "the free root is destroyed";
  EXPECT_EQ(RootIndex(), -1);
  EXPECT_THAT(Alerts(), IsEmpty());
}

TEST_F(RootHelper, ReportsARootIndexThatNamesNoRoot) {
  const int task = StoredTask()->GetIdx();
  ASSERT_EQ(YrDbRootPart::SetRootCAEIdx(task), 0);
  YrRootHelper root;
  EXPECT_TRUE(root) << "the index is valid";
  EXPECT_THAT(Alerts(), ElementsAre(RootError(task)));
  EXPECT_EQ(root.AddTask(YrIdxToHandle(task)), -1);
  EXPECT_THAT(Alerts(), ElementsAre(RootError(task)));
}

TEST_F(RootHelper, ReadsAndChangesFieldsOfEveryKind) {
  YrRootHelper root;
  ForEachKind([&](auto kind) {
    using T = typename decltype(kind)::Type;
    if constexpr (YrKind<T>::kCode != YR_TYPE_HANDLE) {
      const std::uint32_t single = 100 + YrKind<T>::kCode, group = 200 + YrKind<T>::kCode;
      const YrElement<T> zero{}, sample = Sample<T>();
      T out{};
      EXPECT_EQ(root.WriteAttach(single, true, In<T>(zero)), 0) << "added";
      EXPECT_EQ(root.ReadAttach(single, true, out), 0);
      const auto before = Out(out);
      EXPECT_EQ(root.WriteAttach(single, true, In<T>(sample)), 0) << "set";
      EXPECT_EQ(Out(out), before) << "what a read handed out stays";
      EXPECT_EQ(root.ReadAttach(single, true, out), 0);
      EXPECT_EQ(Out(out), sample);

      EXPECT_EQ(root.AppendAttachGroup(group, true, In<T>(zero)), 0) << "added";
      EXPECT_EQ(root.AppendAttachGroup(group, true, In<T>(zero)), 0);
      EXPECT_EQ(root.WriteAttachGroup(group, 1, true, In<T>(sample)), 0);
      EXPECT_EQ(root.DeleteAttachGroup(group, true, 0), 0);
      EXPECT_EQ(root.ReadAttachGroup(group, 0, true, out), 0);
      EXPECT_EQ(Out(out), sample);
      EXPECT_EQ(Show(RootData()->SelectStore(true), group),
                "[" + Show(RootData()->SelectStore(true), single) + "]");
    }
  });
  EXPECT_THAT(Alerts(), IsEmpty());
}

TEST_F(RootHelper, CreatesOnlyWhatTheStoreLacksAndDemandsTheExactKind) {
  YrRootHelper root;
  const YrFieldStore& internal = RootData()->SelectStore(false);
  EXPECT_EQ(root.WriteAttach(7, false, 5u), 0);
  EXPECT_EQ(Show(internal, 7), "5");
  EXPECT_EQ(root.WriteAttach(7, false, 5), -1) << "an int over an unsigned int";
  unsigned short other = 3;
  EXPECT_EQ(root.ReadAttach(7, false, other), -1);
  EXPECT_EQ(other, 3);
  EXPECT_THAT(Alerts(), IsEmpty());

  EXPECT_EQ(root.AppendAttachGroup(8, false, 1.5), 0);
  EXPECT_EQ(root.WriteAttach(8, false, 1.5), -1) << "a single write on a group";
  EXPECT_EQ(Show(internal, 8), "[1.5]");
  EXPECT_THAT(Alerts(), IsEmpty());
  EXPECT_EQ(root.AppendAttachGroup(7, false, 5u), -1) << "an append on a single field";
  EXPECT_EQ(root.WriteAttachGroup(9, 0, false, 5u), -1) << "no group is made";
  EXPECT_EQ(root.DeleteAttachGroup(8, false, 1), -1);
  EXPECT_EQ(Show(internal, 9), "-");
  EXPECT_THAT(Alerts(), ElementsAre("error cae db", "error cae db", "error cae db"));
}

TEST_F(RootHelper, ReportsAFailedReadOfBytesAndLeavesTheViewAlone) {
  YrRootHelper root;
  YrData<char> out{"x", 1};
  EXPECT_EQ(root.ReadAttach(5, false, out), -1) << "an int";
  EXPECT_EQ(root.ReadAttachGroup(1, 0, false, out), -1) << "no group";
  EXPECT_EQ(Text(out), "x");
  EXPECT_THAT(Alerts(), ElementsAre("error cae db", RootError(RootIndex()), "read error",
                                    "error cae db", RootError(RootIndex())));
}

TEST_F(RootHelper, ChangesNothingWhenTheHostRefusesTheTouch) {
  YrRootHelper root;
  simhost::FailCall(Call::kTouch);
  EXPECT_EQ(root.WriteAttach(7, false, 5u), -1);
  EXPECT_THAT(Alerts(), ElementsAre(RootError(RootIndex())));
  EXPECT_EQ(Show(RootData()->SelectStore(false), 7), "-");
  EXPECT_EQ(root.WriteAttach(7, false, 5u), 0);
}

TEST_F(RootHelper, ListsItsObjectsIntoAnArrayWithRoomForThemAll) {
  YrRootHelper root;
  const std::vector<int> tasks = AddTasks(root, 2);
  EXPECT_EQ(root.ReadTaskSize(), 2u);
  YrHandle out[5] = {};
  unsigned int count = 0;
  EXPECT_EQ(root.ReadAllTasks(out, count), -1);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(root.ReadAllTasks(nullptr, count = 5), -1) << "no array";
  EXPECT_EQ(count, 5u);
  EXPECT_THAT(Alerts(), ElementsAre(RootError(RootIndex()), RootError(RootIndex())));
  EXPECT_EQ(root.ReadAllTasks(out, count = 5), 0);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(std::vector<int>({out[0].index, out[1].index, out[2].index}),
            std::vector<int>({tasks[0], tasks[1], 0}));
  EXPECT_EQ(out[0].field, -1);

  const int global = StoredEntity()->GetIdx();
  EXPECT_EQ(root.AddObject(YrIdxToHandle(global)), 0);
  EXPECT_EQ(root.ReadObjectSize(kListed.module, kListed.type), 1u);
  EXPECT_EQ(root.ReadAllObjects(kListed.module, kListed.type, out, count = 1), 0);
  EXPECT_EQ(out[0].index, global);
  EXPECT_EQ(root.ReadAllObjects(kUnlisted.module, kUnlisted.type, nullptr, count = 0), 0);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(root.ReadObjectSize(kUnlisted.module, kUnlisted.type), 0u);
  EXPECT_THAT(Alerts(), IsEmpty());
}

TEST_F(RootHelper, KeepsTheActiveTaskByItsPosition) {
  YrRootHelper root;
  const std::vector<int> tasks = AddTasks(root, 3);
  int position = 0;
  YrHandle task{};
  const auto active = [&] {
    EXPECT_EQ(root.ReadActiveTask(position) | root.ReadActiveTask(task), 0);
    return std::to_string(position) + " #" + std::to_string(task.index);
  };
  EXPECT_EQ(active(), "-1 #-1");
  EXPECT_EQ(root.WriteActiveTask(1u), 0);
  EXPECT_EQ(active(), "1 #" + std::to_string(tasks[1]));
  EXPECT_EQ(root.WriteActiveTask(3u), -1);
  EXPECT_EQ(active(), "1 #" + std::to_string(tasks[1]));
  EXPECT_EQ(root.WriteActiveTask(YrIdxToHandle(tasks[2])), 0);
  EXPECT_EQ(active(), "2 #" + std::to_string(tasks[2]));
  EXPECT_EQ(root.WriteActiveTask(0xFFFFFFFFu), 0);
  EXPECT_EQ(active(), "-1 #-1");
  EXPECT_EQ(root.WriteActiveTask(YrIdxToHandle(tasks[0])), 0);
  EXPECT_EQ(root.WriteActiveTask(YrInValidHandle()), 0);
  EXPECT_EQ(active(), "-1 #-1");
  EXPECT_THAT(Alerts(), IsEmpty());
}

TEST_F(RootHelper, StoresItsNameWithOneTerminatingNul) {
  YrRootHelper root;
  YrData<char> name{};
  EXPECT_EQ(root.ReadName(name), 0);
  EXPECT_EQ(Text(name), "cae root\0"s);
  for (const auto& [given, stored] :
       {std::pair{"abc"s, "abc\0"s}, {"abc\0"s, "abc\0"s}, {""s, "\0"s}}) {
    EXPECT_EQ(root.WriteName(In<YrData<char>>(given)), 0);
    EXPECT_EQ(root.ReadName(name), 0);
    EXPECT_EQ(Text(name), stored);
  }
  RootData()->WriteName("");
  EXPECT_EQ(root.ReadName(name), 0);
  EXPECT_EQ(name.data, nullptr);
  EXPECT_EQ(name.size, 0u);
}

TEST_F(RootHelper, MayChangeTheRootWhileAnEntityWriteIsAnnounced) {
  YrRootHelper root;
  Watcher watcher;
  watcher.reaction = [&](Access*) { EXPECT_EQ(root.WriteAttach(7, false, 5u), 0); };
  ASSERT_EQ(AddPerceiver(kListed.module, kListed.type, &watcher), 0);
  EXPECT_EQ(Open(StoredEntity())->SetValid(false), 0);
  EXPECT_EQ(Show(RootData()->SelectStore(false), 7), "5");
  DelPerceiver(&watcher);
}

}  // namespace
}  // namespace TALVOR::KIVAN::DB::detail
