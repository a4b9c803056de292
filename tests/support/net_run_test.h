// The fixture of the net runs' tests: holders (referable) and nodes (copyable only) that link to
// each other through handle fields, written as a module writes them, so that the counts are the
// access interface's; and the state that every run must leave behind as it found it.

#pragma once

#include <initializer_list>

#include "host/net_op_state.h"
#include "host/orra/net_run.h"
#include "support/access_test.h"

namespace TALVOR::KIVAN::DB::detail {

// Registered as "node", copyable only, with a handle kLink, a handle kSecond and a handle group
// kLinks.
constexpr EntityType kNode = {1, 12};
constexpr std::uint32_t kSecond = 9;

class NetRunTest : public AccessTest {
 protected:
  void SetUp() override {
    AccessTest::SetUp();
    YrRegisterHelper node;
    node.SetModule(kNode.module);
    node.SetType(kNode.type);
    node.SetVersion(1);
    node.SetName("node");
    node.SetReferable(false);
    node.AddField(kLink, YR_TYPE_HANDLE);
    node.AddField(kSecond, YR_TYPE_HANDLE);
    node.AddGroupField(kLinks, YR_TYPE_HANDLE);
    ASSERT_TRUE(node.Register());
  }

  static int Node() { return StoredEntity(kNode)->GetIdx(); }
  static int Holder() { return StoredEntity(kHolder)->GetIdx(); }

  static YrObjEntity* EntityAt(int index) {
    YrObjEntity* entity = nullptr;
    return GetEntityObj(index, &entity) ? entity : nullptr;
  }

  // Stores the handle as a module does, counting the reference; 0 on success.
  static int Link(int from, std::uint32_t field, int to) {
    return Open(from)->Write(field, true, YrIdxToHandle(to));
  }

  // The stored index, read from the store.
  static int LinkAt(int from, std::uint32_t field = kLink) {
    YrReadOut<YrHandle> index = -2;
    if (EntityAt(from)) EntityAt(from)->GetData()->SelectStore(true).Read<YrHandle>(field, index);
    return index;
  }

  // Fills the handle group of `from` directly, without counting.
  static void FillLinks(int from, std::initializer_list<int> indices) {
    YrFieldStore store = EntityAt(from)->GetData()->SelectStore(true);
    for (int index : indices) store.PushbackGroup<YrHandle>(kLinks, index);
    EntityAt(from)->GetData()->GetChangeState().ResetCopies();
  }

  static void SetCount(int index, std::uint32_t count) {
    EntityAt(index)->GetData()->WriteRefCount(count);
    EntityAt(index)->GetData()->GetChangeState().ResetCopies();
  }

  static bool IsGone(int index) {
    YrObjHandle handle{index};
    return YrOmObjClass(&handle) == -1;
  }

  // What a run must give back, whichever way it ended.
  static void ExpectNoRunLeftBehind() {
    YrOmMethodFn method = nullptr;
    YrOmMsgFn::GetMethodFn(kOmBlockClass, kOmListMsg, &method);
    EXPECT_EQ(method, &simhost::HostListMethod);
    EXPECT_FALSE(YrNetOpState::copy_in_progress);
    EXPECT_FALSE(YrNetOpState::delete_in_progress);
    EXPECT_TRUE(YrNetOpState::AddedSet().empty());
    EXPECT_TRUE(YrNetOpState::GetIndexMap().old_to_temp.empty());
    EXPECT_TRUE(YrNetOpState::KeptOut().empty());
  }
};

}  // namespace TALVOR::KIVAN::DB::detail
