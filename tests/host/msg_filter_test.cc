/*
 * Shows that rules queued on a filter reach the shared ignore set when Filter runs, and that
 * copied or assigned filters keep their own rules. Ignored then probes the singleton set.
 */
#include "host/msg_ignore_set.h"
#include "support/library_test.h"
#include "yrdb/messages.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

using MsgFilter = LibraryTest;

// Which of the messages 13 to 16 the entities of a type of module 1 ignore.
std::vector<unsigned> Ignored(unsigned type) {
  std::vector<unsigned> ids;
  for (unsigned id = 13; id <= 16; ++id) {
    if (YrMsgIgnoreSet::GetInstance().Contains(1, type, /*field=*/99, false, id)) ids.push_back(id);
  }
  return ids;
}

TEST_F(MsgFilter, AppliesAdditionsThenRemovalsWhateverTheField) {
  {
    YrMsgFilter filter;
    // Queued first and under another field than the additions, the removal of 14 still wins, since
    // removals are applied last; 13 alone remains.
    EXPECT_TRUE(filter.DelIgnore(1, 5, 4, 14));
    EXPECT_TRUE(filter.AddIgnore(1, 5, 3, 14) && filter.AddIgnore(1, 5, 3, 13) &&
                filter.AddIgnore(1, 5, 3, 13));
    EXPECT_THAT(Ignored(5), IsEmpty());
    EXPECT_TRUE(filter.Filter());
  }
  EXPECT_THAT(Ignored(5), ElementsAre(13));
  EXPECT_THAT(Ignored(6), IsEmpty());
}

TEST_F(MsgFilter, CopiesAndAssignsDeeply) {
  YrMsgFilter assigned;
  assigned.AddIgnore(1, 5, 0, 16);
  {
    YrMsgFilter original;
    original.AddIgnore(1, 5, 0, 13);
    YrMsgFilter copy(original);
    original.AddIgnore(1, 5, 0, 14);
    assigned = copy;
    // The assignment drops 16, and 14 and 15 come after each copy was taken, so 13 alone is
    // applied.
    copy.AddIgnore(1, 5, 0, 15);
  }
  EXPECT_TRUE(assigned.Filter());
  EXPECT_THAT(Ignored(5), ElementsAre(13));
}

}  // namespace
}  // namespace TALVOR::KIVAN::DB::detail
